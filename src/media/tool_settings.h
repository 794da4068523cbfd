#pragma once

#include <filesystem>

namespace quorvella::media {

// Where the video tools are found and where frame folders go; fixed at start-up.
struct ToolSettings {
  std::filesystem::path sidecar_folder;  // the running executable's own folder
  std::filesystem::path temp_folder;     // the system temporary folder
};

}  // namespace quorvella::media
