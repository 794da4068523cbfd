/*
 * Tests the permit that a save dialog grants and the atomic file writer. The fixture gives each
 * test its own folder under the system temp directory and removes it afterwards. The permit test
 * needs no folder and stands alone. The writer tests check the bytes written, the mode bits kept
 * on replacement and the errors reported. They also count the folder's entries afterwards, to show
 * that no temporary file stays behind.
 */
#include "shell/file_writes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace quorvella::shell {
namespace {

namespace fs = std::filesystem;

class FileWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id together with the test name keeps parallel test processes, and successive
    // tests, out of each other's folders.
    folder_ = fs::temp_directory_path() / ("quorvella-writes-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Counts only the folder's direct entries, not recursively; a count of one means nothing was
  // left beside the target.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }

  fs::path folder_;
};

// Opens a dialog and answers that same dialog with the path, so the permit records a completed
// choice.
void choose_in_save_dialog(WritePermit& permit, const std::string& path) {
  permit.answer_dialog(permit.open_dialog(), path);
}

TEST(WritePermit, AllowsOnlyTheLastChosenPathOnce) {
  WritePermit permit;
  // With no dialog answered, nothing may be written.
  EXPECT_FALSE(permit.take("/home/u/a.csv"));
  choose_in_save_dialog(permit, "/home/u/a.csv");
  EXPECT_FALSE(permit.take("/home/u/b.csv"));
  // Paths are compared as given: "/home/u/./a.csv" names the same file but is still refused.
  EXPECT_FALSE(permit.take("/home/u/./a.csv"));
  EXPECT_TRUE(permit.take("/home/u/a.csv"));
  // The first successful take uses the grant up.
  EXPECT_FALSE(permit.take("/home/u/a.csv"));

  choose_in_save_dialog(permit, "/home/u/a.csv");
  choose_in_save_dialog(permit, "/home/u/b.csv");
  // A later choice replaces the earlier one, so a.csv no longer passes.
  EXPECT_FALSE(permit.take("/home/u/a.csv"));
  permit.revoke();
  // revoke drops the pending grant for b.csv before it is taken.
  EXPECT_FALSE(permit.take("/home/u/b.csv"));
}

TEST_F(FileWrites, WritesNewFilesAndReplacesOldOnesKeepingTheirMode) {
  const fs::path target = folder_ / "metadata.csv";
  // Six bytes with an embedded NUL, so the writer must take the string's length rather than stop
  // at the first zero.
  ASSERT_TRUE(write_file_atomically(target, std::string("a,b\n\0x", 6)));
  EXPECT_EQ(read(target), std::string("a,b\n\0x", 6));

  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(write_file_atomically(target, "new"));
  EXPECT_EQ(read(target), "new");
  struct stat info {};
  ::stat(target.c_str(), &info);
  // The replacement keeps the 0640 set on the old file instead of taking a new file's default
  // mode.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(entries(), 1u);  // no temporary file left behind
}

TEST_F(FileWrites, FailuresAreReportedAndLeaveNothingHalfWritten) {
  const fs::path existing = folder_ / "keep.csv";
  ASSERT_TRUE(write_file_atomically(existing, "original"));

  const auto missing_folder = write_file_atomically(folder_ / "no-such" / "a.csv", "x");
  ASSERT_FALSE(missing_folder);
  // The message names the full target path and then the system's reason.
  EXPECT_EQ(missing_folder.error(),
            "Couldn't write " + (folder_ / "no-such" / "a.csv").string() + ": No such file or directory");

  // A folder as the target and a relative path are both refused.
  EXPECT_FALSE(write_file_atomically(folder_, "x"));
  EXPECT_FALSE(write_file_atomically("relative.csv", "x"));

  if (::geteuid() != 0) {  // root writes anywhere
    ::chmod(folder_.c_str(), 0500);
    EXPECT_FALSE(write_file_atomically(existing, "replacement"));
    ::chmod(folder_.c_str(), 0700);
  }
  // None of the failures touched the existing file, and only keep.csv is left in the folder.
  EXPECT_EQ(read(existing), "original");
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
}  // namespace quorvella::shell
