/*
 * Declares the vision commands, each answering with a core::CommandResult. The key commands need
 * only the KeyStore, while validation and analysis also take the VisionServices that carry the
 * HTTP settings.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/command_result.h"
#include "media/tool_settings.h"
#include "vision/services.h"

namespace quorvella::vision {

core::CommandResult save_api_key(KeyStore& keys, const std::string& provider, const std::string& key);
core::CommandResult delete_api_key(KeyStore& keys, const std::string& provider);
// Answers {"claude":bool,"openai":bool}; a store read failure or an empty secret shows as false
// rather than as an error.
core::CommandResult api_key_status(KeyStore& keys);
core::CommandResult validate_api_key(const VisionServices& services, const std::string& provider,
                                     const std::optional<std::string>& api_key);
core::CommandResult analyze_frames(const VisionServices& services, const media::ToolSettings& tools,
                                   const std::vector<std::string>& frame_paths, const std::string& provider,
                                   std::uint32_t target_keyword_count,
                                   const std::vector<std::string>& preferred_keywords,
                                   const std::string& style_notes);

}  // namespace quorvella::vision
