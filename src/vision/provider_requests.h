#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"
#include "vision/services.h"

namespace quorvella::vision {

// What one analysis request needs besides the provider: the frames and the instruction's inputs.
struct AnalysisRequest {
  std::string_view model_id;
  std::string_view api_key;  // sent exactly as stored
  const std::vector<std::string>& frame_paths;
  std::uint32_t target_keyword_count;
  const std::vector<std::string>& preferred_keywords;
  std::string_view style_notes;
};

// One request to the Anthropic Messages API; the model's text, or a message. Nothing is sent
// when a frame can't be read.
core::Outcome<std::string> query_claude(const VisionServices& services, const AnalysisRequest& request);

// One request to the OpenAI Chat Completions API; the model's text, or a message. Nothing is
// sent when a frame can't be read.
core::Outcome<std::string> query_openai(const VisionServices& services, const AnalysisRequest& request);

}  // namespace quorvella::vision
