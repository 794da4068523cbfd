#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "media/commands.h"
#include "media_fixture.h"

namespace quorvella::media {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

constexpr std::string_view data_url_prefix = "data:image/jpeg;base64,";

std::string reply_text(const core::CommandResult& result) {
  EXPECT_TRUE(result.ok()) << result.error();
  return result.ok() ? nlohmann::json::parse(result.value().text).get<std::string>() : "";
}

std::string base64_decoded(std::string_view text) {
  std::string bytes;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const auto index =
        std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").find(c);
    if (index == std::string_view::npos) break;
    buffer = buffer << 6 | static_cast<unsigned>(index);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>(buffer >> bits & 0xFF);
    }
  }
  return bytes;
}

class VideoThumbnailTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    clips = std::make_unique<ScratchFolder>();
    testing::make_clip(*clips / "clip.mp4", "640x480", 4);
    testing::write_file(*clips / "not-a-video.mp4", "this is a text document\n");
  }
  static void TearDownTestSuite() { clips.reset(); }
  static std::string clip(const std::string& name) { return (*clips / name).string(); }
  static inline std::unique_ptr<ScratchFolder> clips;

  ToolSettings settings{"", "/tmp"};
};

TEST_F(VideoThumbnailTest, FrameComesBackAsAJpegDataUrlOfTheAskedWidth) {
  const auto url = reply_text(video_thumbnail(settings, clip("clip.mp4"), 2.5, 128));
  ASSERT_TRUE(url.starts_with(std::string(data_url_prefix) + "/9j/")) << url.substr(0, 40);

  ScratchFolder scratch;
  testing::write_file(scratch / "thumb.jpg", base64_decoded(url.substr(data_url_prefix.size())));
  auto probe = probe_video(settings, (scratch / "thumb.jpg").string());
  ASSERT_TRUE(probe.ok()) << probe.error();
  EXPECT_TRUE(probe.value().text.ends_with(R"("width":128,"height":96})")) << probe.value().text;
}

TEST_F(VideoThumbnailTest, TimePastTheEndGivesNoThumbnail) {
  auto result = video_thumbnail(settings, clip("clip.mp4"), 30, 160);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "ffmpeg produced no thumbnail for this file.");
}

TEST_F(VideoThumbnailTest, FileThatIsNoVideoAnswersFfmpegsOwnError) {
  auto result = video_thumbnail(settings, clip("not-a-video.mp4"), 0, 160);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().ends_with("file:" + clip("not-a-video.mp4") +
                                       ": Invalid data found when processing input"))
      << result.error();
  EXPECT_FALSE(result.error().ends_with("\n"));
}

TEST_F(VideoThumbnailTest, FolderIsRefusedBeforeFfmpegRuns) {
  auto result = video_thumbnail(settings, clips->path().string(), 0, 160);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Not a readable video file: " + clips->path().string());
}

class VideoThumbnailArgumentsTest : public ::testing::Test {
 protected:
  ScratchFolder sidecar;
  ToolSettings settings{sidecar.path(), sidecar.path()};
  fs::path clip = sidecar / "clip.mp4";
  void SetUp() override { testing::write_file(clip, "video"); }

  std::vector<std::string> arguments_for(double at_sec, std::uint32_t width) {
    testing::write_recording_tool(sidecar / "ffmpeg", sidecar / "args.txt", "printf x");
    (void)video_thumbnail(settings, clip.string(), at_sec, width);
    return testing::read_lines(sidecar / "args.txt");
  }
  core::CommandResult answer_of(const std::string& tool_body) {
    testing::write_script(sidecar / "ffmpeg", tool_body);
    return video_thumbnail(settings, clip.string(), 1, 160);
  }
};

TEST_F(VideoThumbnailArgumentsTest, SeventeenArgumentsWithTheSeekBeforeTheInput) {
  EXPECT_EQ(arguments_for(2.5, 128),
            (std::vector<std::string>{"-v", "error", "-ss", "2.500", "-i", "file:" + clip.string(),
                                      "-frames:v", "1", "-vf", "scale=128:-2", "-q:v", "4", "-f",
                                      "image2pipe", "-vcodec", "mjpeg", "pipe:1"}));
}

TEST_F(VideoThumbnailArgumentsTest, SeekTimeHasThreeDecimalsAndIsNeverNegative) {
  const struct {
    double at_sec;
    const char* seek;
  } cases[] = {
      {12.5, "12.500"},  {1, "1.000"},
      {0.0004, "0.000"}, {-3, "0.000"},
      {-0.0, "0.000"},   {0.0005, "0.001"},
      {1.0005, "1.000"}, {std::numeric_limits<double>::quiet_NaN(), "0.000"},
  };
  for (const auto& c : cases) {
    const auto args = arguments_for(c.at_sec, 160);
    ASSERT_EQ(args.size(), 17U);
    EXPECT_EQ(args[3], c.seek) << c.at_sec;
  }
}

TEST_F(VideoThumbnailArgumentsTest, WidthIsKeptBetween32And1920) {
  const struct {
    std::uint32_t width;
    const char* scale;
  } cases[] = {{10, "scale=32:-2"},     {32, "scale=32:-2"},     {640, "scale=640:-2"},
               {1920, "scale=1920:-2"}, {4000, "scale=1920:-2"}, {4294967295U, "scale=1920:-2"}};
  for (const auto& c : cases) {
    const auto args = arguments_for(1, c.width);
    ASSERT_EQ(args.size(), 17U);
    EXPECT_EQ(args[9], c.scale) << c.width;
  }
}

TEST_F(VideoThumbnailArgumentsTest, AllOutputBytesAreEncoded) {
  EXPECT_EQ(reply_text(answer_of("printf '\\377\\330\\377\\340\\000\\020'")),
            "data:image/jpeg;base64,/9j/4AAQ");
}

TEST_F(VideoThumbnailArgumentsTest, ExitStatusAndEmptyOutputAreJudgedTogether) {
  const struct {
    const char* tool_body;
    const char* message;
  } cases[] = {
      {"exit 0", "ffmpeg produced no thumbnail for this file."},
      {"exit 1", "ffmpeg produced no thumbnail for this file."},
      {"printf ' \\n' >&2; exit 1", "ffmpeg produced no thumbnail for this file."},
      {"printf ' decoder failed \\n' >&2; exit 1", "decoder failed"},
      {"printf 'image'; printf 'decoder failed' >&2; exit 1", "decoder failed"},
      {"printf 'seek warning\\n' >&2; exit 0", "seek warning"},
  };
  for (const auto& c : cases) {
    auto result = answer_of(c.tool_body);
    ASSERT_FALSE(result.ok()) << c.tool_body;
    EXPECT_EQ(result.error(), c.message) << c.tool_body;
  }
}

}  // namespace
}  // namespace quorvella::media
