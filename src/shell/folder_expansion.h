#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorvella::shell {

// How far a dropped folder is read, so that dropping a home folder ends soon with a sensible list.
struct FolderWalkLimits {
  int depth = 8;                 // levels of subfolders read below a dropped folder
  std::size_t entries = 10'000;  // visible folder entries taken in one drop, all folders together
};

// The dropped paths with each folder among them replaced by the regular files inside it and inside its
// subfolders, in path order; other paths stay as they are, in their place. Hidden entries (names starting
// with ".") are skipped below a dropped folder, links to files count as files, links to folders are not
// followed, and folders that cannot be read give nothing. Entries are taken in path order, whatever order
// the file system lists them in, so a drop cut by the entry limit keeps the start of its list; a cut is
// reported in one line on standard error. A cut drop costs about what it keeps, also on a network share:
// a folder reached after the limit is read only up to its first entry, and only the entries kept are asked
// about (their type comes from the listing where the file system gives it). Blocks on the file system:
// call it off the main loop.
std::vector<std::string> expand_dropped_paths(const std::vector<std::string>& paths,
                                              const FolderWalkLimits& limits = {});

}  // namespace quorvella::shell
