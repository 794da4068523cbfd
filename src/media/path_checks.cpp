/*
 * Checks paths that arrive as text before a tool reads them or the host deletes them. A video path
 * only has to be absolute and name a regular file. A frame path is made canonical and must then
 * sit as a "frame_" + digits + ".jpg" file directly inside a "quorvella-frames-" folder of the
 * canonical temporary folder. is_extracted_frame wraps resolve_extracted_frame so that a thrown
 * error becomes false.
 */
#include "media/path_checks.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "core/text.h"
#include "media/frame_folder.h"

namespace quorvella::media {
namespace {

namespace fs = std::filesystem;

// Valid exactly when the lossy conversion replaced nothing.
bool is_valid_utf8(const std::string& text) { return core::utf8_lossy(text) == text; }

bool is_frame_file_name(const std::string& name) {
  constexpr std::string_view prefix = "frame_";
  constexpr std::string_view suffix = ".jpg";
  // With "frame_" and ".jpg" taking 10 characters, this requires at least one digit, so
  // "frame_.jpg" is refused.
  if (name.size() < prefix.size() + suffix.size() + 1) return false;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  const auto digits =
      std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_frame_folder_name(const std::string& name) {
  return is_valid_utf8(name) && name.starts_with(frame_folder_prefix);
}

}  // namespace

core::Outcome<fs::path> check_video_path(std::string_view text) {
  const core::Failure refused{"Not a readable video file: " + std::string(text)};
  // Relative paths and embedded NUL bytes are refused before touching the file system.
  if (!text.starts_with('/') || text.find('\0') != std::string_view::npos) return refused;
  fs::path path{std::string(text)};
  std::error_code error;
  // Links are followed; a missing file sets `error` and gives false, so it is refused like any
  // other.
  if (!fs::is_regular_file(path, error)) return refused;
  return path;
}

std::optional<fs::path> resolve_extracted_frame(const ToolSettings& settings, std::string_view text) {
  if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
  std::error_code error;
  // Fails unless the path exists. Links and "." / ".." are resolved on both sides, so the parent
  // comparison below works on real locations.
  const auto frame = fs::canonical(fs::path(std::string(text)), error);
  if (error) return std::nullopt;
  const auto temp_folder = fs::canonical(settings.temp_folder, error);
  if (error) return std::nullopt;

  const auto file_name = frame.filename().string();
  if (!is_valid_utf8(file_name) || !is_frame_file_name(file_name)) return std::nullopt;
  if (!frame.has_parent_path()) return std::nullopt;
  const auto folder = frame.parent_path();
  if (folder == frame || !is_frame_folder_name(folder.filename().string())) return std::nullopt;
  if (!folder.has_parent_path() || folder.parent_path() == folder) return std::nullopt;
  // Only a direct child passes: /tmp/quorvella-frames-5/frame_001.jpg with temp folder /tmp is
  // accepted, /tmp/a/quorvella-frames-5/frame_001.jpg is not.
  if (folder.parent_path() != temp_folder) return std::nullopt;
  // The resolved target must itself be a regular file, so a folder named like a frame is refused.
  if (!fs::is_regular_file(frame, error)) return std::nullopt;
  return frame;
}

bool is_extracted_frame(const ToolSettings& settings, std::string_view text) {
  try {
    return resolve_extracted_frame(settings, text).has_value();
  } catch (...) {
    return false;  // allocation failure: counts as not a frame
  }
}

fs::path system_temp_folder() {
  const char* tmpdir = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): read once at start-up
  // An empty TMPDIR counts as unset.
  if (tmpdir != nullptr && *tmpdir != '\0') return fs::path(tmpdir);
  return fs::path("/tmp");
}

}  // namespace quorvella::media
