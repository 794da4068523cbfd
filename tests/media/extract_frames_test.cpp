/*
 * Tests extract_frames in two ways: against real ffmpeg, and against shell scripts placed in a
 * sidecar folder that record their arguments. The first fixture makes its clips once for the whole
 * suite and checks the frames written, their sizes and order, and the error texts. The second
 * fixture points ToolSettings at the sidecar folder, so the exact command line can be compared and
 * failures can be staged. Both fixtures check what a run leaves in the temp folder, including
 * after a failure. A last test covers how create_frame_folder picks a free name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "media/commands.h"
#include "media/frame_folder.h"
#include "media_fixture.h"

namespace quorvella::media {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// Entries come in directory-iterator order, so callers only count them or take the single one.
std::vector<fs::path> entries_of(const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
  return entries;
}

// A failed result marks the test failed without aborting it, and an empty list comes back so the
// caller's own assertions still run. On success, the result text is a JSON array of path strings.
std::vector<std::string> frame_list(const core::CommandResult& result) {
  EXPECT_TRUE(result.ok()) << result.error();
  if (!result.ok()) return {};
  return nlohmann::json::parse(result.value().text).get<std::vector<std::string>>();
}

// "WxH" of an image, as ffprobe reports it.
std::string image_size(const fs::path& image) {
  // -of csv=p=0:s=x prints the width and height joined by "x" with no header, as in "640x480".
  const auto command = "ffprobe -v error -show_entries stream=width,height -of csv=p=0:s=x " +
                       testing::shell_quoted(image.string());
  // With pclose as the deleter, the pipe is closed on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  char line[64] = {};
  // A pipe that fails to start or gives no output yields "", which fails the size comparison
  // instead of crashing.
  if (!pipe || std::fgets(line, sizeof line, pipe.get()) == nullptr) return "";
  std::string size(line);
  while (!size.empty() && (size.back() == '\n' || size.back() == '\r')) size.pop_back();
  return size;
}

// Real ffmpeg on clips made once for the whole suite.
class ExtractFramesTest : public ::testing::Test {
 protected:
  // Making clips with ffmpeg is slow, so it happens once per suite; the clips stay until
  // TearDownTestSuite resets the pointer.
  static void SetUpTestSuite() {
    clips = std::make_unique<ScratchFolder>();
    // The last two arguments of make_clip are seconds and rate, so this clip is 12 s long at the
    // default 5 fps.
    testing::make_clip(*clips / "twelve.mp4", "640x480", 12);
    testing::make_clip(*clips / "landscape-4k.mp4", "3840x2160", 1, 2);
    testing::make_clip(*clips / "portrait.mp4", "1080x1920", 1, 2);
    testing::make_clip(*clips / "short.mp4", "320x240", 1);
    // A clip cut short loses the index that ffmpeg writes at the end.
    const auto whole = testing::read_file(testing::make_clip(*clips / "whole.mp4", "320x240", 4));
    // The first half of a 4-second clip.
    testing::write_file(*clips / "damaged.mp4", whole.substr(0, whole.size() / 2));
    // 601 s at 2 fps, sampled every 0.5 s, gives about 1200 frames, which pushes the frame numbers
    // past three digits.
    testing::make_clip(*clips / "long.mp4", "32x32", 601, 2);
    testing::write_file(*clips / "not-a-video.mp4", "this is a text document\n");
  }
  static void TearDownTestSuite() { clips.reset(); }
  static std::string clip(const std::string& name) { return (*clips / name).string(); }
  // Static, so every test in the suite shares one clips folder.
  static inline std::unique_ptr<ScratchFolder> clips;

  ScratchFolder temp;
  // Each test gets its own temp folder, so entries_of(temp) sees only the folders made by that
  // test.
  ToolSettings settings{"", temp.path()};
};

TEST_F(ExtractFramesTest, TwelveSecondClipAtFiveSecondsGivesTheFramesFfmpegWrites) {
  const auto frames = frame_list(extract_frames(settings, clip("twelve.mp4"), 5));

  const auto folders = entries_of(temp.path());
  ASSERT_EQ(folders.size(), 1U);
  const auto folder = folders.front();
  const auto name = folder.filename().string();
  ASSERT_TRUE(name.starts_with("quorvella-frames-"));
  // 17 is the length of "quorvella-frames-", so what remains is the numeric stamp.
  const auto stamp = name.substr(17);
  EXPECT_EQ(stamp.size(), 19U);
  EXPECT_TRUE(std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; }));
  // Read, write and search for the owner only, with no rights for group or others.
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);

  // ffmpeg's fps filter gives two frames here, at 0 s and 5 s.
  EXPECT_EQ(frames, (std::vector<std::string>{(folder / "frame_001.jpg").string(),
                                              (folder / "frame_002.jpg").string()}));
  // At 640x480, below the 1600 cap, the frame keeps the clip's own size.
  EXPECT_EQ(image_size(frames.front()), "640x480");
}

TEST_F(ExtractFramesTest, LongerSideIsAtMost1600PixelsAndNeverEnlarged) {
  const struct {
    const char* clip;
    const char* size;
  } cases[] = {{"landscape-4k.mp4", "1600x900"}, {"portrait.mp4", "900x1600"}, {"twelve.mp4", "640x480"}};
  for (const auto& c : cases) {
    const auto frames = frame_list(extract_frames(settings, clip(c.clip), 1));
    ASSERT_FALSE(frames.empty()) << c.clip;
    EXPECT_EQ(image_size(frames.front()), c.size) << c.clip;
  }
}

TEST_F(ExtractFramesTest, OverAThousandFramesAreListedInByteOrder) {
  // A 0.5 s interval becomes fps=2.
  const auto frames = frame_list(extract_frames(settings, clip("long.mp4"), 0.5));
  ASSERT_GT(frames.size(), 1000U);
  EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
  const auto position = [&](const std::string& name) {
    return std::find_if(frames.begin(), frames.end(),
                        [&](const std::string& f) { return f.ends_with("/" + name); }) -
           frames.begin();
  };
  // '.' sorts before '0', so frame_100.jpg comes directly before frame_1000.jpg; the list is in
  // byte order, not numeric order.
  EXPECT_EQ(position("frame_1000.jpg"), position("frame_100.jpg") + 1);
  // After "frame_10", '0' sorts before '1', so frame_1009 comes before frame_101.
  EXPECT_LT(position("frame_1009.jpg"), position("frame_101.jpg"));
}

TEST_F(ExtractFramesTest, UndecodableFileAnswersFfmpegsErrorAloneAndLeavesNoFolder) {
  const struct {
    const char* clip;
    const char* cause;  // what ffmpeg says before its verdict on the input
  } cases[] = {{"not-a-video.mp4", ""}, {"damaged.mp4", "moov atom not found\n"}};
  for (const auto& c : cases) {
    auto result = extract_frames(settings, clip(c.clip), 5);
    ASSERT_FALSE(result.ok()) << c.clip;
    const auto& text = result.error();
    // ffmpeg's version banner and configuration lines must not appear in the error text.
    EXPECT_EQ(text.find("configuration:"), std::string::npos) << text;
    EXPECT_EQ(text.find("ffmpeg version"), std::string::npos) << text;
    // The input is named with the "file:" prefix, matching the -i argument checked in
    // TenArgumentsInOrder.
    EXPECT_TRUE(text.ends_with(std::string(c.cause) + "file:" + clip(c.clip) +
                               ": Invalid data found when processing input"))
        << text;
    // A failed decode leaves no frame folder behind.
    EXPECT_TRUE(entries_of(temp.path()).empty()) << c.clip;
  }
}

TEST_F(ExtractFramesTest, ClipTooShortForAFrameAnswersNoFramesAndLeavesNoFolder) {
  // A 1-second clip sampled every 5 seconds is expected to give no frames, which counts as an
  // error and removes the folder.
  auto result = extract_frames(settings, clip("short.mp4"), 5);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "ffmpeg ran but produced no frames — check the video file.");
  EXPECT_TRUE(entries_of(temp.path()).empty());
}

TEST_F(ExtractFramesTest, RefusedPathMakesNoFolder) {
  // A relative path is refused before any folder is made.
  auto result = extract_frames(settings, "clips/twelve.mp4", 5);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Not a readable video file: clips/twelve.mp4");
  EXPECT_TRUE(entries_of(temp.path()).empty());
}

TEST_F(ExtractFramesTest, MissingTemporaryFolderIsCreated) {
  // Three levels that don't exist yet; extract_frames has to create all of them.
  settings.temp_folder = temp / "not/yet/there";
  const auto frames = frame_list(extract_frames(settings, clip("short.mp4"), 1));
  EXPECT_EQ(frames.size(), 1U);
}

TEST_F(ExtractFramesTest, PercentSignsInTheTemporaryFolderAreNotReadAsNumbering) {
  // ffmpeg reads %d in an image output name as the frame number, so this checks that the folder
  // part reaches the disk literally.
  settings.temp_folder = temp / "100%d";
  const auto frames = frame_list(extract_frames(settings, clip("short.mp4"), 1));
  ASSERT_EQ(frames.size(), 1U);
  EXPECT_TRUE(frames.front().starts_with((temp / "100%d" / "quorvella-frames-").string())) << frames.front();
  EXPECT_TRUE(fs::is_regular_file(frames.front()));
}

// A stand-in ffmpeg that records its arguments shows what is handed to the tool.
class ExtractFramesArgumentsTest : public ::testing::Test {
 protected:
  ScratchFolder sidecar;
  ScratchFolder temp;
  // The sidecar folder comes first in ToolSettings, so extract_frames runs the ffmpeg script
  // written there.
  ToolSettings settings{sidecar.path(), temp.path()};
  fs::path clip = sidecar / "clip.mp4";
  // The content doesn't matter; the file only has to exist so the path check passes.
  void SetUp() override { testing::write_file(clip, "video"); }

  std::vector<std::string> arguments_for(double sample_seconds) {
    // The script is rewritten on every call, so args.txt holds only that run's arguments; it exits
    // 0 and writes no frames.
    testing::write_recording_tool(sidecar / "ffmpeg", sidecar / "args.txt", "exit 0");
    (void)extract_frames(settings, clip.string(), sample_seconds);
    return testing::read_lines(sidecar / "args.txt");
  }
};

TEST_F(ExtractFramesArgumentsTest, TenArgumentsInOrder) {
  const auto args = arguments_for(5);
  ASSERT_EQ(args.size(), 10U);
  // The last argument is the output pattern, and its parent is the new frame folder inside temp.
  const auto folder = fs::path(args[9]).parent_path();
  EXPECT_EQ(folder.parent_path(), temp.path());
  // fps=0.2 is 1 / 5 s. The scale expressions cap the longer side at 1600, and the -2 for the
  // other side keeps the ratio with an even size.
  EXPECT_EQ(args, (std::vector<std::string>{
                      "-v", "error", "-y", "-i", "file:" + clip.string(), "-vf",
                      "fps=0.2,scale='if(gte(iw,ih),min(1600,iw),-2)':'if(gte(iw,ih),-2,min(1600,ih))'",
                      "-q:v", "3", (folder / "frame_%03d.jpg").string()}));
}

TEST_F(ExtractFramesArgumentsTest, RateFromTheSampleInterval) {
  // The rate is 1 / seconds written in plain decimal. Intervals under 0.5 s, zero, negative values
  // and NaN all give fps=2.
  const struct {
    double seconds;
    const char* fps;
  } cases[] = {
      {1, "fps=1,"},
      {3, "fps=0.3333333333333333,"},
      {30, "fps=0.03333333333333333,"},
      {0.5, "fps=2,"},
      {0.25, "fps=2,"},
      {0, "fps=2,"},
      {-4, "fps=2,"},
      {std::numeric_limits<double>::quiet_NaN(), "fps=2,"},
  };
  for (const auto& c : cases) {
    const auto args = arguments_for(c.seconds);
    ASSERT_EQ(args.size(), 10U);
    // The trailing comma is part of the match, so "fps=2," cannot be satisfied by a longer number
    // such as fps=20.
    EXPECT_TRUE(args[6].starts_with(c.fps)) << c.seconds << " gave " << args[6];
  }
}

TEST_F(ExtractFramesArgumentsTest, FailedExitAnswersTheTrimmedErrorTextAloneAndRemovesTheFolder) {
  // ${10} is the output pattern, so the script creates a file inside the frame folder before
  // failing; the folder must still be removed with its content.
  testing::write_script(sidecar / "ffmpeg", "touch \"${10}\"; echo '  broken stream  ' >&2; exit 1");
  auto result = extract_frames(settings, clip.string(), 5);
  ASSERT_FALSE(result.ok());
  // The spaces around the stderr line are trimmed, and that line is the whole error text.
  EXPECT_EQ(result.error(), "broken stream");
  EXPECT_TRUE(entries_of(temp.path()).empty());

  // A failure with nothing on stderr gives an empty error text.
  testing::write_script(sidecar / "ffmpeg", "exit 1");
  result = extract_frames(settings, clip.string(), 5);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "");
  EXPECT_TRUE(entries_of(temp.path()).empty());
}

TEST_F(ExtractFramesArgumentsTest, ToolThatCannotRunLeavesTheEmptyFolder) {
  // Written without a shebang or an execute bit, so starting it fails with the OS error text, and
  // the frame folder made beforehand stays, empty.
  testing::write_file(sidecar / "ffmpeg", "not a program");
  auto result = extract_frames(settings, clip.string(), 5);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Couldn't run ffmpeg (is it installed and on your PATH?): Permission denied");
  const auto folders = entries_of(temp.path());
  ASSERT_EQ(folders.size(), 1U);
  EXPECT_TRUE(fs::is_empty(folders.front()));
}

TEST_F(ExtractFramesArgumentsTest, TemporaryFolderThatCannotBeMadeIsReported) {
  // A regular file where the temp folder should be makes creating the frame folder fail.
  testing::write_file(temp / "a-file", "");
  settings.temp_folder = temp / "a-file";
  auto result = extract_frames(settings, clip.string(), 5);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("Couldn't create a temp folder for frames: ")) << result.error();
}

TEST_F(ExtractFramesArgumentsTest, TemporaryFolderWhosePathIsNotTextIsRefused) {
  // A byte that isn't valid text in the temp folder's path is refused with a fixed message.
  settings.temp_folder = temp / "bad\xff";
  auto result = extract_frames(settings, clip.string(), 5);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Temp frame path contains invalid characters");
}

TEST(CreateFrameFolderTest, TakenNamesAreNeverReused) {
  ScratchFolder temp;
  fs::create_directory(temp / "quorvella-frames-42");
  // Number 42 is taken by a folder and 43 by a link to a missing place, so 44 is the first free
  // name.
  fs::create_directory_symlink(temp / "elsewhere", temp / "quorvella-frames-43");
  // With a zero umask, the permission check sees exactly what create_frame_folder asked for; the
  // old mask is restored right after.
  const auto old_mask = ::umask(0);
  auto folder = create_frame_folder(temp.path(), 42);
  ::umask(old_mask);
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(folder.value(), temp / "quorvella-frames-44");
  // symlink_status examines the folder itself rather than anything it might point to.
  EXPECT_EQ(fs::symlink_status(folder.value()).permissions(), fs::perms::owner_all);
}

}  // namespace
}  // namespace quorvella::media
