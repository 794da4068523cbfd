#include "shell/folder_expansion.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quorvella::shell {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string name;
  fs::file_type type;
};

class FolderWalk {
 public:
  FolderWalk(const FolderWalkLimits& limits, std::vector<std::string>& files)
      : limits_(limits), files_(files) {}

  // Depth first through names in byte order, which lists the files in path order.
  void walk(const fs::path& folder, int depth) {
    for (const Entry& entry : visible_entries(folder)) {
      const fs::path path = folder / entry.name;
      if (entry.type == fs::file_type::directory) {
        if (depth < limits_.depth) walk(path, depth + 1);
      } else if (entry.type == fs::file_type::regular || is_link_to_file(path, entry.type)) {
        files_.push_back(path.native());
      }
    }
  }

 private:
  static bool is_link_to_file(const fs::path& path, fs::file_type type) {
    std::error_code error;
    return type == fs::file_type::symlink && fs::is_regular_file(fs::status(path, error));
  }

  std::vector<Entry> visible_entries(const fs::path& folder) {
    std::vector<Entry> entries;
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    for (; !error && listing != fs::directory_iterator() && looked_at_ < limits_.entries;
         listing.increment(error)) {
      ++looked_at_;
      std::string name = listing->path().filename().native();
      if (name.starts_with('.')) continue;
      std::error_code type_error;
      const fs::file_type type = listing->symlink_status(type_error).type();
      if (!type_error) entries.push_back({std::move(name), type});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
  }

  const FolderWalkLimits& limits_;
  std::vector<std::string>& files_;
  std::size_t looked_at_ = 0;
};

}  // namespace

std::vector<std::string> expand_dropped_paths(const std::vector<std::string>& paths,
                                              const FolderWalkLimits& limits) {
  std::vector<std::string> expanded;
  FolderWalk walk(limits, expanded);
  for (const std::string& path : paths) {
    std::error_code error;
    // The dropped item itself was chosen by the user, so a link to a folder is read here.
    if (fs::is_directory(fs::status(path, error))) {
      walk.walk(path, 0);
    } else {
      expanded.push_back(path);
    }
  }
  return expanded;
}

}  // namespace quorvella::shell
