#pragma once

// Checks on paths that the page sends before a tool reads them or the host deletes them.

#include <filesystem>
#include <string_view>

#include "core/outcome.h"
#include "media/tool_settings.h"

namespace quorvella::media {

// The path, if `text` is absolute (starts with "/"), holds no NUL byte and names an existing regular file
// (links followed); otherwise "Not a readable video file: {text}" with the text exactly as given.
core::Outcome<std::filesystem::path> check_video_path(std::string_view text);

// True only for an existing regular file named "frame_" + digits + ".jpg" whose folder is named
// "quorvella-frames-..." and lies directly in `settings.temp_folder`, compared after resolving links and
// "." / ".." parts on both sides. Never fails: every error counts as false.
bool is_extracted_frame(const ToolSettings& settings, std::string_view text);

// The system temporary folder: TMPDIR when set and not empty, else /tmp. Never throws.
std::filesystem::path system_temp_folder();

}  // namespace quorvella::media
