/*
 * Tests cleanup_frames, which takes a list of paths and answers the text "null" in every case
 * shown here. Each test builds a frame folder inside a scratch temp folder with make_frames, calls
 * cleanup_frames through expect_null, and then checks which files and folders remain. Together the
 * tests pin down these rules: only paths that are accepted as frames are deleted, a frame folder
 * goes only once it is empty, and repeated or empty lists are harmless. A link is followed to its
 * target, and it is the target that is deleted.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "media/commands.h"
#include "media_fixture.h"

namespace quorvella::media {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

class CleanupFramesTest : public ::testing::Test {
 protected:
  ScratchFolder temp;
  ScratchFolder documents;
  // The second field is the temp folder; only files in frame folders inside it count as frames.
  ToolSettings settings{"", temp.path()};
  // A folder name of the quorvella-frames-<digits> form, so the files made inside it pass the
  // frame check.
  fs::path folder = temp / "quorvella-frames-1765000000123456789";

  std::vector<std::string> make_frames(int count) {
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
      // The fixed "00" prefix gives frame_001 to frame_009 only while count stays below 10; for
      // example, count 3 makes frame_001.jpg, frame_002.jpg and frame_003.jpg.
      auto path = folder / ("frame_00" + std::to_string(i) + ".jpg");
      testing::write_file(path, "jpeg");
      paths.push_back(path.string());
    }
    return paths;
  }
  void expect_null(const std::vector<std::string>& paths) {
    // Every test goes through here, so every call must succeed with "null", whatever it deleted or
    // skipped.
    auto result = cleanup_frames(settings, paths);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().text, "null");
  }
};

TEST_F(CleanupFramesTest, DeletesEveryFrameThenTheFolder) {
  expect_null(make_frames(3));
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(CleanupFramesTest, FramesFromARealSamplingRunAreRemoved) {
  const auto clip = testing::make_clip(documents / "clip.mp4", "160x120", 3);
  // Real ffmpeg frames, sampled once per second from a 3-second clip.
  auto extracted = extract_frames(settings, clip.string(), 1);
  ASSERT_TRUE(extracted.ok()) << extracted.error();
  const auto frames = nlohmann::json::parse(extracted.value().text).get<std::vector<std::string>>();
  ASSERT_FALSE(frames.empty());
  expect_null(frames);
  // An empty temp folder proves that the frame folder made by extract_frames was removed as well.
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(CleanupFramesTest, DocumentOutsideAnyFrameFolderIsLeftAlone) {
  const auto letter = documents / "frame_001.jpg";
  testing::write_file(letter, "my holiday photo");
  auto frames = make_frames(2);
  // The refused document comes first, so a refusal at the head of the list must not stop the
  // frames after it from being removed.
  frames.insert(frames.begin(), letter.string());
  expect_null(frames);
  EXPECT_EQ(testing::read_file(letter), "my holiday photo");
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(CleanupFramesTest, SomeFramesOnlyLeaveTheFolderWithTheOthers) {
  const auto frames = make_frames(3);
  // frame_002 is left out, so the folder still holds a file and must stay.
  expect_null({frames[0], frames[2]});
  EXPECT_FALSE(fs::exists(frames[0]));
  EXPECT_TRUE(fs::exists(frames[1]));
  EXPECT_TRUE(fs::exists(folder));
}

TEST_F(CleanupFramesTest, SameListTwiceAnswersNullBothTimes) {
  const auto frames = make_frames(2);
  expect_null(frames);
  // The second call gets paths that no longer exist and must still answer "null".
  expect_null(frames);
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(CleanupFramesTest, EmptyListDoesNothing) {
  make_frames(1);
  // An empty list touches nothing, not even the existing frame.
  expect_null({});
  EXPECT_TRUE(fs::exists(folder / "frame_001.jpg"));
}

TEST_F(CleanupFramesTest, OnlyTheFirstAcceptedFramesFolderIsRemoved) {
  const auto first = make_frames(1);
  // A second name of the frame-folder form beside the first, so both of its frames are accepted.
  const auto other_folder = temp / "quorvella-frames-2";
  fs::create_directories(other_folder);
  testing::write_file(other_folder / "frame_001.jpg", "jpeg");
  // Both frames are deleted, but only the folder of the first frame in the list is removed, so
  // other_folder is left behind empty.
  expect_null({first[0], (other_folder / "frame_001.jpg").string()});
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(other_folder / "frame_001.jpg"));
  EXPECT_TRUE(fs::exists(other_folder));
}

// A path that reaches a frame through a link elsewhere removes that frame and its own frame folder, never
// the link or the folder the link lies in.
TEST_F(CleanupFramesTest, LinkToAFrameDeletesTheFrameNotTheLinksFolder) {
  const auto frames = make_frames(1);
  // Named like a frame folder but outside the temp folder, so the frame can be reached from here
  // only through the link.
  const auto empty_folder = documents / "quorvella-frames-7";
  fs::create_directories(empty_folder);
  fs::create_symlink(frames[0], empty_folder / "frame_001.jpg");
  expect_null({(empty_folder / "frame_001.jpg").string()});
  EXPECT_FALSE(fs::exists(folder));
  // The link itself survives; only the real frame it points to, and that frame's folder, are gone.
  EXPECT_TRUE(fs::is_symlink(empty_folder / "frame_001.jpg"));
  EXPECT_TRUE(fs::exists(empty_folder));
}

}  // namespace
}  // namespace quorvella::media
