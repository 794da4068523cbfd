// What a folder drop asks of the file system. This test program stands in for the C library's folder and
// file-status calls, so that it can count those the walk makes; a cut drop should cost about what it keeps.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/folder_expansion.h"
#include "support/scratch_folder.h"

namespace {

struct FileSystemCalls {
  std::atomic<bool> counting{false};
  std::atomic<std::size_t> status_asked{0};    // stat, lstat, fstatat
  std::atomic<std::size_t> folders_opened{0};  // opendir, fdopendir
  std::atomic<std::size_t> entries_read{0};    // readdir, "." and ".." included

  void start() {
    status_asked = folders_opened = entries_read = 0;
    counting = true;
  }
};

FileSystemCalls& calls() {
  static FileSystemCalls counted;
  return counted;
}

void count(std::atomic<std::size_t> FileSystemCalls::*which) {
  if (calls().counting) ++(calls().*which);
}

template <class Function>
Function next_definition(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int stat(const char* path, struct stat* status) noexcept {
  static const auto real = next_definition<int (*)(const char*, struct stat*)>("stat");
  count(&FileSystemCalls::status_asked);
  return real(path, status);
}

int lstat(const char* path, struct stat* status) noexcept {
  static const auto real = next_definition<int (*)(const char*, struct stat*)>("lstat");
  count(&FileSystemCalls::status_asked);
  return real(path, status);
}

int fstatat(int folder, const char* path, struct stat* status, int flags) noexcept {
  static const auto real = next_definition<int (*)(int, const char*, struct stat*, int)>("fstatat");
  count(&FileSystemCalls::status_asked);
  return real(folder, path, status, flags);
}

DIR* opendir(const char* path) {
  static const auto real = next_definition<DIR* (*)(const char*)>("opendir");
  count(&FileSystemCalls::folders_opened);
  return real(path);
}

DIR* fdopendir(int folder) {
  static const auto real = next_definition<DIR* (*)(int)>("fdopendir");
  count(&FileSystemCalls::folders_opened);
  return real(folder);
}

struct dirent* readdir(DIR* folder) {
  static const auto real = next_definition<struct dirent* (*)(DIR*)>("readdir");
  struct dirent* entry = real(folder);
  if (entry != nullptr) count(&FileSystemCalls::entries_read);
  return entry;
}

}  // extern "C"

namespace quorvella::shell {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

struct WalkCost {
  std::size_t status_asked;
  std::size_t folders_opened;
  std::size_t entries_read;
};

struct WalkCostCase {
  const char* name;
  Paths dropped;        // below the scratch folder
  std::size_t entries;  // the walk's entry limit
  Paths kept;           // what the drop gives, below the scratch folder
  WalkCost most;        // the most the walk may ask for it
};

void PrintTo(const WalkCostCase& c, std::ostream* out) { *out << c.name; }

class FolderWalkCostTest : public testing::TestWithParam<WalkCostCase> {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<test_support::ScratchFolder>();
    for (const char* name : {"small/a.mp4", "small/b.mp4", "small/c.mp4", "outside/clip.mp4"})
      scratch_->write(name, "x");
    fs::create_directories(*scratch_ / "links");
    for (int i = 0; i < 2000; ++i) {
      const std::string number = std::to_string(10000 + i);
      scratch_->write("big/C" + number + ".mp4", "");
      fs::create_symlink(*scratch_ / "outside/clip.mp4", *scratch_ / ("links/L" + number + ".mp4"));
    }
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  // 2,000 files, and as many links, made once for every case.
  inline static std::unique_ptr<test_support::ScratchFolder> scratch_;
};

Paths numbered(const std::string& prefix, int count) {
  Paths paths;
  for (int i = 0; i < count; ++i) paths.push_back(prefix + std::to_string(10000 + i) + ".mp4");
  return paths;
}

TEST_P(FolderWalkCostTest, ACutDropAsksAboutWhatItKeeps) {
  const WalkCostCase& given = GetParam();
  Paths dropped;
  for (const auto& path : given.dropped) dropped.push_back((*scratch_ / path).string());

  testing::internal::CaptureStderr();  // the line that reports the cut
  calls().start();
  const Paths expanded = expand_dropped_paths(dropped, {8, given.entries});
  calls().counting = false;
  testing::internal::GetCapturedStderr();

  Paths kept;
  for (const auto& path : expanded)
    kept.push_back(fs::path(path).lexically_relative(scratch_->path()).string());
  EXPECT_EQ(kept, given.kept);
  EXPECT_LE(calls().status_asked, given.most.status_asked);
  EXPECT_LE(calls().folders_opened, given.most.folders_opened);
  EXPECT_LE(calls().entries_read, given.most.entries_read);
}

// Each bound allows one status question per dropped path and per entry kept (two for a link: its own type
// where the listing gives none, then its target's), one opened listing per folder read, and every entry of
// the folders that must be listed whole ("." and ".." too).
INSTANTIATE_TEST_SUITE_P(
    Drops, FolderWalkCostTest,
    testing::Values(WalkCostCase{"a_folder_after_the_limit_is_not_listed",
                                 {"small", "big"},
                                 3,
                                 {"small/a.mp4", "small/b.mp4", "small/c.mp4"},
                                 {2 + 3, 2, 5 + 3}},
                    WalkCostCase{"a_big_folder_is_listed_once_and_only_what_it_keeps_is_asked_about",
                                 {"big"},
                                 100,
                                 numbered("big/C", 100),
                                 {1 + 100, 1, 2002}},
                    WalkCostCase{"links_are_followed_only_when_kept",
                                 {"links"},
                                 10,
                                 numbered("links/L", 10),
                                 {1 + 2 * 10, 1, 2002}}),
    [](const testing::TestParamInfo<WalkCostCase>& given) { return std::string(given.param.name); });

}  // namespace
}  // namespace quorvella::shell
