/*
 * Checks how ffprobe's JSON report becomes the duration-and-size answer, first by feeding report
 * text straight to the parser and then by running a real or scripted ffprobe. The `written` helper
 * joins parse_ffprobe_output and probe_result_json into one string, with failures prefixed "error:
 * ", so each case is a single text comparison. ProbeVideoTest makes its clips once per suite with
 * ffmpeg in a shared scratch folder, which TearDownTestSuite drops. ProbeVideoArgumentsTest
 * instead places a scripted ffprobe in its sidecar folder to record the arguments it gets and to
 * fake each outcome.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "media/commands.h"
#include "media/ffprobe_report.h"
#include "media_fixture.h"

namespace quorvella::media {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

std::string written(std::string_view report) {
  auto parsed = parse_ffprobe_output(report);
  return parsed.ok() ? probe_result_json(parsed.value()) : "error: " + parsed.error();
}

// Size rules these cases pin: width and height come from the first stream that carries both as
// non-negative integers. The -1, 1920.0 and "640" streams are passed over, so 8x6 wins, and a
// width in one stream with a height in the next gives null. 4294967297 is 2^32 + 1 and is expected
// as 1.
TEST(ParseFfprobeOutputTest, ReportsAreReadIntoDurationAndSize) {
  // Duration rules: only a string that reads as a finite decimal counts. The number 12.5, "N/A",
  // the infinities, "NaN" and a leading space all give null, while "+1.5e1" gives 15.
  const struct {
    const char* report;
    const char* json;
  } cases[] = {
      {R"({"streams":[{"width":1920,"height":1080}],"format":{"duration":"12.345000"}})",
       R"({"durationSec":12.345,"width":1920,"height":1080})"},
      {R"({"streams":[{},{"width":1280,"height":720}],"format":{"duration":"3"}})",
       R"({"durationSec":3,"width":1280,"height":720})"},
      {R"({"streams":[{"width":1920},{"height":1080}],"format":{"duration":"3"}})",
       R"({"durationSec":3,"width":null,"height":null})"},
      {R"({"streams":[{"width":-1,"height":5},{"width":1920.0,"height":1080},{"width":"640","height":480},{"width":8,"height":6}]})",
       R"({"durationSec":null,"width":8,"height":6})"},
      {R"({"streams":[{"width":0,"height":0}],"format":{"duration":12.5}})",
       R"({"durationSec":null,"width":0,"height":0})"},
      {R"({"streams":[{"width":4294967297,"height":1080}],"format":{"duration":"N/A"}})",
       R"({"durationSec":null,"width":1,"height":1080})"},
      {R"({"streams":{"width":1,"height":1},"format":[]})",
       R"({"durationSec":null,"width":null,"height":null})"},
      {R"({"format":{"duration":"inf"}})", R"({"durationSec":null,"width":null,"height":null})"},
      {R"({"format":{"duration":"-Infinity"}})", R"({"durationSec":null,"width":null,"height":null})"},
      {R"({"format":{"duration":"NaN"}})", R"({"durationSec":null,"width":null,"height":null})"},
      {R"({"format":{"duration":"+1.5e1"}})", R"({"durationSec":15,"width":null,"height":null})"},
      {R"({"format":{"duration":" 12"}})", R"({"durationSec":null,"width":null,"height":null})"},
      {R"({"format":{"duration":null}})", R"({"durationSec":null,"width":null,"height":null})"},
      {"[]", R"({"durationSec":null,"width":null,"height":null})"},
      {R"({"format":{"duration":"1","duration":"2"},"streams":[{"width":1,"height":1}],"streams":[]})",
       R"({"durationSec":2,"width":null,"height":null})"},
  };
  // The shapes that are not objects ("streams" as an object, "format" as an array, a top-level [])
  // give nulls rather than an error. With duplicate keys the last one counts: duration "2" and the
  // empty second "streams". Each failure prints its report because every case shares one EXPECT.
  for (const auto& c : cases) EXPECT_EQ(written(c.report), c.json) << c.report;
}

// Only the empty text pins the reader's full message; for the cut-off object just the prefix is
// checked, so the reader's wording after it is free.
TEST(ParseFfprobeOutputTest, TextThatIsNotJsonQuotesTheReadersMessage) {
  EXPECT_EQ(written(""),
            "error: Couldn't parse ffprobe output: EOF while parsing a value at line 1 column 0");
  EXPECT_TRUE(written("{\"format\":").starts_with("error: Couldn't parse ffprobe output: "));
}

TEST(ReadDecimalTest, AcceptsWhatADecimalNumberMayLookLike) {
  // Accepted forms are an optional sign, digits on either side of the point and an exponent in
  // either case.
  EXPECT_EQ(read_decimal("12.345000"), 12.345);
  EXPECT_EQ(read_decimal("-0.5"), -0.5);
  EXPECT_EQ(read_decimal(".5"), 0.5);
  EXPECT_EQ(read_decimal("5."), 5.0);
  EXPECT_EQ(read_decimal("1E3"), 1000.0);
  // Overflow reads as infinity and underflow as zero rather than being refused.
  EXPECT_EQ(read_decimal("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(read_decimal("1e-400"), 0.0);
  // Out of range by their digits, whatever the exponent's sign says.
  EXPECT_EQ(read_decimal("0." + std::string(400, '0') + "1"), 0.0);
  // One followed by 400 zeros, times 10^-5, is still 10^395 and so infinity.
  EXPECT_EQ(read_decimal("1" + std::string(400, '0') + "e-5"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(read_decimal("-0.0000001e-400"), -0.0);
  // Refused are text with nothing numeric, a comma, a trailing space, hex, an exponent with no
  // digits on one side, a doubled sign, "nan(1)" and a cut-short "infinit". Whether plain "inf" or
  // "NaN" read here is not checked.
  for (const char* text : {"", ".", "N/A", "1,5", "12 ", "0x10", "1e", "e5", "--1", "nan(1)", "infinit"}) {
    EXPECT_FALSE(read_decimal(text).has_value()) << text;
  }
}

// Real ffprobe on clips made once for the whole suite.
class ProbeVideoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    clips = std::make_unique<ScratchFolder>();
    // Three sizes cover landscape, portrait and a longer clip, whose durations the tests below
    // expect as 1, 1 and 12 seconds.
    testing::make_clip(*clips / "landscape-4k.mp4", "3840x2160", 1, 2);
    testing::make_clip(*clips / "portrait.mp4", "1080x1920", 1, 2);
    testing::make_clip(*clips / "twelve.mp4", "640x480", 12);
    // The silent audio input is mapped first, so stream 0 has no size and the 320x240 video comes
    // second.
    testing::run_ffmpeg(
        "-f lavfi -i anullsrc=sample_rate=8000 -f lavfi -i testsrc2=size=320x240:rate=5 -map 0:a "
        "-map 1:v -t 2 -pix_fmt yuv420p " +
        testing::shell_quoted((*clips / "audio-first.mkv").string()));
    // Text under an .mp4 name makes ffprobe judge the content, not the extension.
    testing::write_file(*clips / "not-a-video.mp4", "this is a text document\n");
  }
  static void TearDownTestSuite() { clips.reset(); }
  static std::string clip(const std::string& name) { return (*clips / name).string(); }
  static inline std::unique_ptr<ScratchFolder> clips;

  ToolSettings settings{"", "/tmp"};

  // Folds either outcome into one string so each test compares text.
  std::string answer(const std::string& path) {
    auto result = probe_video(settings, path);
    return result.ok() ? result.value().text : "error: " + result.error();
  }
};

TEST_F(ProbeVideoTest, ClipsAnswerTheirDurationAndFrameSize) {
  // Whole-second durations are written without a fraction: 12, not 12.0.
  EXPECT_EQ(answer(clip("twelve.mp4")), R"({"durationSec":12,"width":640,"height":480})");
  EXPECT_EQ(answer(clip("landscape-4k.mp4")), R"({"durationSec":1,"width":3840,"height":2160})");
  EXPECT_EQ(answer(clip("portrait.mp4")), R"({"durationSec":1,"width":1080,"height":1920})");
}

TEST_F(ProbeVideoTest, ClipWhoseFirstStreamIsAudioAnswersTheVideoSize) {
  const auto text = answer(clip("audio-first.mkv"));
  // Only the start and end are pinned, so the duration may carry digits after the 2.
  EXPECT_TRUE(text.ends_with(R"("width":320,"height":240})")) << text;
  EXPECT_TRUE(text.starts_with(R"({"durationSec":2)")) << text;
}

// The message is ffprobe's own stderr, trimmed: it begins with the demuxer's tag and ends on the
// file: path line with no trailing newline.
TEST_F(ProbeVideoTest, FileThatIsNoVideoAnswersFfprobesTrimmedError) {
  const auto text = answer(clip("not-a-video.mp4"));
  EXPECT_TRUE(text.starts_with("error: [mov,mp4")) << text;
  EXPECT_TRUE(
      text.ends_with("\nfile:" + clip("not-a-video.mp4") + ": Invalid data found when processing input"))
      << text;
}

class ProbeVideoArgumentsTest : public ::testing::Test {
 protected:
  ScratchFolder sidecar;
  // Both settings point at the sidecar folder, so the script written there as ffprobe is the one
  // run.
  ToolSettings settings{sidecar.path(), sidecar.path()};
  // The space in the name checks that the path reaches ffprobe as a single argument.
  fs::path clip = sidecar / "my clip.mp4";
  fs::path args_file = sidecar / "args.txt";
  void SetUp() override { testing::write_file(clip, "video"); }
};

TEST_F(ProbeVideoArgumentsTest, SevenArgumentsInOrder) {
  testing::write_recording_tool(sidecar / "ffprobe", args_file,
                                R"(echo '{"streams":[{"width":2,"height":2}],"format":{"duration":"1.5"}}')");
  auto result = probe_video(settings, clip.string());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().text, R"({"durationSec":1.5,"width":2,"height":2})");
  // The path is passed with a file: prefix.
  EXPECT_EQ(testing::read_lines(args_file),
            (std::vector<std::string>{"-v", "error", "-show_entries", "format=duration:stream=width,height",
                                      "-of", "json", "file:" + clip.string()}));
}

// The folder is refused before any run; the missing args file proves the script never started.
TEST_F(ProbeVideoArgumentsTest, FolderIsRefusedWithoutStartingFfprobe) {
  testing::write_recording_tool(sidecar / "ffprobe", args_file, "exit 0");
  auto result = probe_video(settings, sidecar.path().string());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Not a readable video file: " + sidecar.path().string());
  EXPECT_FALSE(fs::exists(args_file));
}

TEST_F(ProbeVideoArgumentsTest, FailuresOfTheRun) {
  const struct {
    const char* tool_body;
    const char* message;
  } cases[] = {
      {"printf '  cannot open  \\n' >&2; exit 1", "cannot open"},
      {"exit 1", ""},
      {"exit 0", "Couldn't parse ffprobe output: EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    testing::write_script(sidecar / "ffprobe", c.tool_body);
    auto result = probe_video(settings, clip.string());
    ASSERT_FALSE(result.ok()) << c.tool_body;
    EXPECT_EQ(result.error(), c.message) << c.tool_body;
  }
}

}  // namespace
}  // namespace quorvella::media
