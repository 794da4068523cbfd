#include "shell/folder_expansion.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>
#include <system_error>

namespace quorvella::shell {
namespace {

namespace fs = std::filesystem;

// A name as the listing gave it, with the entry type the file system put beside it (DT_UNKNOWN where
// it gives none), so that most entries are taken without asking the file system about each one.
struct Entry {
  std::string name;
  unsigned char type;
};

bool by_name(const Entry& a, const Entry& b) { return a.name < b.name; }

// One open folder listing, giving its visible entries in the file system's order.
class FolderListing {
 public:
  explicit FolderListing(const fs::path& folder) : folder_(::opendir(folder.c_str()), &::closedir) {}

  // The next entry whose name does not start with "."; nullptr at the end, or when the folder can't be
  // read.
  const dirent* next_visible() {
    if (!folder_) return nullptr;
    while (const dirent* entry = ::readdir(folder_.get())) {
      if (entry->d_name[0] != '.') return entry;
    }
    return nullptr;
  }

 private:
  std::unique_ptr<DIR, int (*)(DIR*)> folder_;
};

enum class EntryKind { folder, file, other };

// Asks the file system only when the listing left the type open, or to follow a link.
EntryKind kind_of(const fs::path& path, unsigned char type) {
  struct stat status {};
  if (type == DT_UNKNOWN) {
    if (::lstat(path.c_str(), &status) != 0) return EntryKind::other;
    type = IFTODT(status.st_mode);
  }
  switch (type) {
    case DT_DIR:
      return EntryKind::folder;
    case DT_REG:
      return EntryKind::file;
    case DT_LNK:  // a link to a file counts as the file; links to folders are not followed
      return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? EntryKind::file
                                                                           : EntryKind::other;
    default:
      return EntryKind::other;
  }
}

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
      switch (kind_of(path, entry.type)) {
        case EntryKind::folder:
          if (depth < limits_.depth) walk(path, depth + 1);
          break;
        case EntryKind::file:
          files_.push_back(path.native());
          break;
        case EntryKind::other:
          break;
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
  // The visible entries that the rest of the limit can reach, sorted by name. The folder is listed in
  // the file system's order, so only the smallest names are kept, in a heap as big as what is left; a
  // name that can't be kept costs nothing but the comparison. With no room left, the listing only
  // tells whether anything was cut.
  std::vector<Entry> first_entries(const fs::path& folder) {
    const std::size_t room = limits_.entries - looked_at_;
    FolderListing listing(folder);
    if (room == 0) {
      if (listing.next_visible() != nullptr) cut_ = true;
      return {};
    }
    std::vector<Entry> smallest;  // a heap, the greatest name kept on top
    while (const dirent* listed = listing.next_visible()) {
      const std::string_view name = listed->d_name;
      if (smallest.size() == room) {
        cut_ = true;
        if (!(name < smallest.front().name)) continue;
        std::pop_heap(smallest.begin(), smallest.end(), by_name);
        smallest.pop_back();
      }
      smallest.push_back({std::string(name), listed->d_type});
      std::push_heap(smallest.begin(), smallest.end(), by_name);
    }
    std::sort_heap(smallest.begin(), smallest.end(), by_name);
    return smallest;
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
