#pragma once

// The frame folders that frame sampling writes into the system temporary folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"
#include "media/tool_settings.h"

namespace quorvella::media {

inline constexpr std::string_view frame_folder_prefix = "quorvella-frames-";
inline constexpr std::string_view frame_file_pattern = "frame_%03d.jpg";

// Creates "quorvella-frames-{stamp}" in `temp_folder` (and any missing folder above it) as a new folder of
// our own, mode 0700: an existing entry of that name is never reused; the next stamp is tried instead.
// On failure the system's error text.
core::Outcome<std::filesystem::path> create_frame_folder(const std::filesystem::path& temp_folder,
                                                         std::uint64_t stamp);

// The full paths of every entry of `folder` that could be read, in listing order, as UTF-8 text (invalid
// sequences become U+FFFD); the system's error text when the folder can't be opened.
core::Outcome<std::vector<std::string>> list_frame_files(const std::filesystem::path& folder);

// The canonical path of `text` when it passes is_extracted_frame, else none.
std::optional<std::filesystem::path> resolve_extracted_frame(const ToolSettings& settings,
                                                             std::string_view text);

}  // namespace quorvella::media
