// Expands the dropped paths given on the command line with the entry limit given first, and prints how
// many files the drop gave and how long the expansion took.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/folder_expansion.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ENTRY_LIMIT PATH...\n", argv[0]);
    return 2;
  }
  quorvella::shell::FolderWalkLimits limits;
  limits.entries = std::stoul(argv[1]);
  const std::vector<std::string> dropped(argv + 2, argv + argc);

  const auto start = std::chrono::steady_clock::now();
  const auto files = quorvella::shell::expand_dropped_paths(dropped, limits);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("%zu files in %.2f ms\n", files.size(), took.count());
  return 0;
}
