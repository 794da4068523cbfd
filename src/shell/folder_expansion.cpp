#include "shell/folder_expansion.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <queue>
#include <system_error>

namespace quorvella::shell {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string name;
  fs::file_type type;
};

bool by_name(const Entry& a, const Entry& b) { return a.name < b.name; }

class FolderWalk {
 public:
  FolderWalk(const FolderWalkLimits& limits, std::vector<std::string>& files)
      : limits_(limits), files_(files) {}

  // Depth first through names in byte order, which lists the files in path order; the entry limit
  // ends the walk, so what it keeps is a prefix of that order.
  void walk(const fs::path& folder, int depth) {
    for (const Entry& entry : first_entries(folder)) {
      if (looked_at_ == limits_.entries) {
        cut_ = true;
        return;
      }
      ++looked_at_;
      const fs::path path = folder / entry.name;
      last_ = path;
      if (entry.type == fs::file_type::directory) {
        if (depth < limits_.depth) walk(path, depth + 1);
      } else if (entry.type == fs::file_type::regular || is_link_to_file(path, entry.type)) {
        files_.push_back(path.native());
      }
    }
  }

  // One line on standard error when the limit cut the drop, naming the last entry kept.
  void report_cut() const {
    if (!cut_) return;
    std::cerr << "Dropped folders were read up to " << limits_.entries << " entries, ending at "
              << last_.native() << '\n';
  }

 private:
  static bool is_link_to_file(const fs::path& path, fs::file_type type) {
    std::error_code error;
    return type == fs::file_type::symlink && fs::is_regular_file(fs::status(path, error));
  }

  // The visible entries that the rest of the limit can reach, sorted by name. The folder is listed in
  // the file system's order, so only the smallest names are kept, in a heap as big as what is left.
  std::vector<Entry> first_entries(const fs::path& folder) {
    const std::size_t room = limits_.entries - looked_at_;
    std::priority_queue<Entry, std::vector<Entry>, decltype(&by_name)> smallest(by_name);
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    for (; !error && listing != fs::directory_iterator(); listing.increment(error)) {
      std::string name = listing->path().filename().native();
      if (name.starts_with('.')) continue;
      std::error_code type_error;
      const fs::file_type type = listing->symlink_status(type_error).type();
      if (type_error) continue;
      if (smallest.size() == room) {
        cut_ = true;
        if (room == 0 || !(name < smallest.top().name)) continue;
        smallest.pop();
      }
      smallest.push({std::move(name), type});
    }
    std::vector<Entry> entries;
    entries.reserve(smallest.size());
    for (; !smallest.empty(); smallest.pop()) entries.push_back(smallest.top());
    std::reverse(entries.begin(), entries.end());
    return entries;
  }

  const FolderWalkLimits& limits_;
  std::vector<std::string>& files_;
  std::size_t looked_at_ = 0;
  bool cut_ = false;
  fs::path last_;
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
  walk.report_cut();
  return expanded;
}

}  // namespace quorvella::shell
