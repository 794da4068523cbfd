#pragma once

#include <filesystem>
#include <memory>

#include "media/tool_slots.h"

namespace quorvella::media {

// Where the video tools are found and where frame folders go; fixed at start-up.
struct ToolSettings {
  std::filesystem::path sidecar_folder;  // the running executable's own folder
  std::filesystem::path temp_folder;     // the system temporary folder
  // Shared by every copy of these settings: all tool runs of the app wait for the same slots.
  std::shared_ptr<ToolSlots> slots = std::make_shared<ToolSlots>(ToolSlots::bound_for_this_machine());
};

}  // namespace quorvella::media
