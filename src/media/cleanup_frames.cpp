#include <optional>
#include <system_error>

#include "core/command_result.h"
#include "media/commands.h"
#include "media/frame_folder.h"

namespace quorvella::media {

core::CommandResult cleanup_frames(const ToolSettings& tools, const std::vector<std::string>& paths) {
  namespace fs = std::filesystem;
  std::optional<fs::path> folder;
  for (const auto& text : paths) {
    // The resolved path is deleted, so a link the page was handed can't point the deletion (or the folder
    // removal below) anywhere but a real frame folder.
    const auto frame = resolve_extracted_frame(tools, text);
    if (!frame) continue;
    if (!folder) folder = frame->parent_path();
    std::error_code ignored;
    fs::remove(*frame, ignored);
  }
  if (folder) {
    std::error_code ignored;
    if (fs::is_empty(*folder, ignored) && !ignored) fs::remove(*folder, ignored);
  }
  return core::null_reply();
}

}  // namespace quorvella::media
