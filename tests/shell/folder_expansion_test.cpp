/*
 * Tests expand_dropped_paths, which turns a list of dropped paths into file paths. Each dropped
 * folder is replaced in place by the regular files below it, in path order, while other paths keep
 * their position. The fixture makes short names absolute under a scratch folder for the call and
 * relative again for comparison. FolderWalkLimits carries a depth limit and an entry limit, and a
 * cut is reported on standard error. DropOrder is tested here as well: finished drops are handed
 * on in the order their tickets were taken.
 */
#include "shell/folder_expansion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/dropped_files.h"
#include "support/scratch_folder.h"

namespace quorvella::shell {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;
using Paths = std::vector<std::string>;

// Paths below the scratch folder, written relative to it.
Paths relative(const ScratchFolder& root, const Paths& paths) {
  // lexically_relative only rewrites strings, so a result outside the scratch folder would show up
  // with ".." parts rather than be dropped.
  Paths names;
  for (const auto& path : paths) names.push_back(fs::path(path).lexically_relative(root.path()).string());
  return names;
}

class FolderExpansionTest : public ::testing::Test {
 protected:
  // Default limits come from FolderWalkLimits' own initializers.
  Paths expanded(const Paths& dropped, const FolderWalkLimits& limits = {}) {
    Paths absolute;
    for (const auto& path : dropped) absolute.push_back((root / path).string());
    return relative(root, expand_dropped_paths(absolute, limits));
  }

  ScratchFolder root;
};

TEST_F(FolderExpansionTest, AFolderGivesItsRegularFilesInPathOrder) {
  // The names mix an upper-case extension, a non-video file, nested subfolders and hidden names. A
  // file outside the folder is reachable only through a link.
  for (const char* name : {"card/b.mp4", "card/a.MOV", "card/notes.txt", "card/sub/c.mkv", "card/sub-2/d.mp4",
                           "card/.hidden.mp4", "card/._a.MOV", "card/.cache/e.mp4", "outside/f.mp4"})
    root.write(name, "x");
  fs::create_directory(root / "card/empty");
  // Of the links, only the one to a regular file appears in the result. The folder link, the loop
  // back to card and the dangling link give nothing, and neither do the pipe and the empty folder.
  fs::create_symlink(root / "outside/f.mp4", root / "card/linked.mp4");
  fs::create_symlink(root / "outside", root / "card/linked-folder");
  fs::create_symlink(root / "card", root / "card/sub/loop");
  fs::create_symlink(root / "nowhere", root / "card/dangling.mp4");
  ASSERT_EQ(::mkfifo((root / "card/pipe.mp4").c_str(), 0600), 0);

  // Subfolders sort by name before anything inside them: sub/ comes before sub-2/.
  EXPECT_EQ(expanded({"card"}), (Paths{"card/a.MOV", "card/b.mp4", "card/linked.mp4", "card/notes.txt",
                                       "card/sub/c.mkv", "card/sub-2/d.mp4"}));
}

TEST_F(FolderExpansionTest, OtherDroppedPathsKeepTheirPlace) {
  root.write("one/b.mp4", "x");
  root.write("one/a.mp4", "x");
  root.write("two/c.mov", "x");
  root.write("loose.mkv", "x");
  root.write(".hidden.mp4", "x");
  fs::create_directory_symlink(root / "two", root / "two-link");

  // A missing path and a hidden loose file are passed on unchanged, since hiding applies only
  // inside folders. The dropped link to a folder is expanded, with its files named under the link.
  EXPECT_EQ(expanded({"loose.mkv", "two", "missing.mp4", "one", ".hidden.mp4", "two-link"}),
            (Paths{"loose.mkv", "two/c.mov", "missing.mp4", "one/a.mp4", "one/b.mp4", ".hidden.mp4",
                   "two-link/c.mov"}));
  // An empty drop gives an empty list.
  EXPECT_TRUE(expand_dropped_paths({}).empty());
}

TEST_F(FolderExpansionTest, SubfoldersAreReadDownToTheDepthLimit) {
  root.write("deep/0.mp4", "x");
  root.write("deep/a/1.mp4", "x");
  root.write("deep/a/b/2.mp4", "x");
  root.write("deep/a/b/c/3.mp4", "x");
  // Depth 0 reads only the dropped folder's own files; each step down needs one more level.
  const struct {
    int depth;
    Paths files;
  } cases[] = {
      {0, {"deep/0.mp4"}},
      {2, {"deep/0.mp4", "deep/a/1.mp4", "deep/a/b/2.mp4"}},
      {3, {"deep/0.mp4", "deep/a/1.mp4", "deep/a/b/2.mp4", "deep/a/b/c/3.mp4"}},
  };
  // The first limit is the depth and the second the entry limit; 100 entries never cuts here.
  for (const auto& c : cases) EXPECT_EQ(expanded({"deep"}, {c.depth, 100}), c.files) << c.depth;
}

// The limit keeps the start of the drop's list, in path order: the names are made in an order unlike it.
TEST_F(FolderExpansionTest, TheEntryLimitKeepsTheStartOfThePathOrder) {
  // The names are created out of order, so a sorted result shows the walk sorts and does not
  // follow creation order.
  for (const char* name :
       {"card/C014.mp4", "card/C003.mp4", "card/C020.mp4", "card/C008.mp4", "card/C001.mp4", "card/C017.mp4",
        "card/C010.mp4", "card/C005.mp4", "card/C012.mp4", "card/C019.mp4", "card/C002.mp4", "card/C015.mp4",
        "card/C007.mp4", "card/C011.mp4", "card/C004.mp4", "card/C018.mp4", "card/C009.mp4", "card/C013.mp4",
        "card/C006.mp4", "card/C016.mp4", "deep/b.mp4",    "deep/a/2.mp4",  "deep/a/1.mp4",  "deep/.hidden",
        "deep/c.mp4",    "x/1.mp4",       "x/3.mp4",       "x/2.mp4",       "y/6.mp4",       "y/4.mp4",
        "y/5.mp4",       "loose.mp4"})
    root.write(name, "");
  // Entries read inside dropped folders count, subfolders included, while dropped paths themselves
  // do not. For "deep" with limit 3, deep/a, deep/a/1.mp4 and deep/a/2.mp4 use up the limit, so
  // b.mp4 and c.mp4 are cut and the report ends at deep/a/2.mp4. For x, loose.mp4, y with limit 4,
  // x's three files plus y/4.mp4 make four, and loose.mp4 keeps its place.
  const struct {
    const char* what;
    Paths dropped;
    std::size_t entries;
    Paths files;
    const char* cut_at;
  } cases[] = {
      {"one folder cut",
       {"card"},
       10,
       {"card/C001.mp4", "card/C002.mp4", "card/C003.mp4", "card/C004.mp4", "card/C005.mp4", "card/C006.mp4",
        "card/C007.mp4", "card/C008.mp4", "card/C009.mp4", "card/C010.mp4"},
       "card/C010.mp4"},
      {"a subfolder counts with what is in it",
       {"deep"},
       3,
       {"deep/a/1.mp4", "deep/a/2.mp4"},
       "deep/a/2.mp4"},
      {"cut inside a subfolder", {"deep"}, 2, {"deep/a/1.mp4"}, "deep/a/1.mp4"},
      {"hidden entries do not count",
       {"deep"},
       5,
       {"deep/a/1.mp4", "deep/a/2.mp4", "deep/b.mp4", "deep/c.mp4"},
       nullptr},
      {"the limit holds for the whole drop; loose files keep their place",
       {"x", "loose.mp4", "y"},
       4,
       {"x/1.mp4", "x/2.mp4", "x/3.mp4", "loose.mp4", "y/4.mp4"},
       "y/4.mp4"},
      {"a later folder gets nothing",
       {"x", "y", "loose.mp4"},
       3,
       {"x/1.mp4", "x/2.mp4", "x/3.mp4", "loose.mp4"},
       "x/3.mp4"},
      {"exactly at the limit", {"x"}, 3, {"x/1.mp4", "x/2.mp4", "x/3.mp4"}, nullptr},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    // Depth 8 is deeper than any tree here, so only the entry limit can cut.
    EXPECT_EQ(expanded(c.dropped, {8, c.entries}), c.files) << c.what;
    const std::string report = ::testing::internal::GetCapturedStderr();
    // A report is expected only when something was left out; reaching the limit exactly, as in the
    // last case, prints nothing.
    if (c.cut_at) {
      EXPECT_EQ(report, "Dropped folders were read up to " + std::to_string(c.entries) +
                            " entries, ending at " + (root / c.cut_at).string() + "\n")
          << c.what;
    } else {
      EXPECT_EQ(report, "") << c.what;
    }
  }
}

TEST_F(FolderExpansionTest, AnUnreadableSubfolderGivesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
  root.write("card/a.mp4", "x");
  root.write("card/locked/b.mp4", "x");
  root.write("card/z.mp4", "x");
  fs::permissions(root / "card/locked", fs::perms::none);
  // The locked folder's contents are skipped, but the walk goes on to z.mp4 after it.
  EXPECT_EQ(expanded({"card"}), (Paths{"card/a.mp4", "card/z.mp4"}));
  // Restores access so the scratch folder can be removed.
  fs::permissions(root / "card/locked", fs::perms::owner_all);
}

TEST(DropOrder, DropsAreHandedOnInTheOrderTheyWereMade) {
  DropOrder order;
  const auto first = order.take_ticket();
  const auto second = order.take_ticket();
  const auto third = order.take_ticket();
  // Finishing a later ticket while an earlier one is open hands on nothing.
  EXPECT_TRUE(order.finish(third, {"/c.mp4"}).empty());
  EXPECT_TRUE(order.finish(second, {"/b.mp4"}).empty());
  // Finishing the first ticket releases all three results in ticket order.
  EXPECT_EQ(order.finish(first, {"/a.mp4"}), (std::vector<Paths>{{"/a.mp4"}, {"/b.mp4"}, {"/c.mp4"}}));
  // A drop that finished with no paths still hands on one empty list.
  EXPECT_EQ(order.finish(order.take_ticket(), {}), (std::vector<Paths>{{}}));
}

}  // namespace
}  // namespace quorvella::shell
