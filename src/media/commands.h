/*
 * Declares four media commands, each taking the tool settings and returning a command result.
 * extract_frames samples a clip into a new frame folder, and cleanup_frames deletes listed frames
 * and then that folder once it is empty.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/command_result.h"
#include "media/tool_settings.h"

namespace quorvella::media {

core::CommandResult probe_video(const ToolSettings& tools, const std::string& path);
core::CommandResult extract_frames(const ToolSettings& tools, const std::string& path, double sample_seconds);
core::CommandResult cleanup_frames(const ToolSettings& tools, const std::vector<std::string>& paths);
core::CommandResult video_thumbnail(const ToolSettings& tools, const std::string& path, double at_sec,
                                    std::uint32_t width);

}  // namespace quorvella::media
