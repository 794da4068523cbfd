#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"

namespace quorvella::vision {

// "image/webp" or "image/png" by the file name's extension (any case), else "image/jpeg".
std::string_view frame_media_type(std::string_view path);

// Reads one frame file whole and appends its bytes in Base64 (standard alphabet, padded, one
// line) to `out`. `scratch` is reused between frames so each file is held once, briefly.
// Fails with "Couldn't read frame {}: {}".
std::optional<core::Failure> append_frame_base64(const std::string& path, std::string& out,
                                                 std::vector<unsigned char>& scratch);

// The analysis request bodies: compact JSON, members in ascending key order. The frames are read
// and encoded straight into the body, which is sized once up front. Fails when a frame can't be read.
core::Outcome<std::string> claude_request_body(std::string_view model_id,
                                               const std::vector<std::string>& frame_paths,
                                               std::string_view prompt);
core::Outcome<std::string> openai_request_body(std::string_view model_id, std::string_view prompt,
                                               const std::vector<std::string>& frame_paths);

}  // namespace quorvella::vision
