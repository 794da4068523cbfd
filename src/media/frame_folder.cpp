#include "media/frame_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "core/text.h"

namespace quorvella::media {
namespace {

namespace fs = std::filesystem;

// Enough fresh names for any burst of calls that read the same clock value.
constexpr int max_name_attempts = 1000;

}  // namespace

core::Outcome<fs::path> create_frame_folder(const fs::path& temp_folder, std::uint64_t stamp) {
  std::error_code error;
  fs::create_directories(temp_folder, error);
  if (error) return core::Failure{error.message()};

  int last_error = EEXIST;
  for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
    auto folder = temp_folder / (std::string(frame_folder_prefix) + std::to_string(stamp + attempt));
    // Made exclusively and private: the temporary folder is shared with every local user, who must not be
    // able to hand us a folder or plant files in ours.
    if (::mkdir(folder.c_str(), S_IRWXU) == 0) {
      ::chmod(folder.c_str(), S_IRWXU);  // the umask may have taken owner bits away
      return folder;
    }
    last_error = errno;
    if (last_error != EEXIST) break;
  }
  return core::Failure{std::system_category().message(last_error)};
}

core::Outcome<std::vector<std::string>> list_frame_files(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return core::Failure{error.message()};
  std::vector<std::string> paths;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    paths.push_back(core::utf8_lossy((folder / entries->path().filename()).string()));
  }
  return paths;
}

}  // namespace quorvella::media
