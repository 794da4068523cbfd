#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "location/commands.h"
#include "support/scratch_folder.h"

namespace quorvella::location {
namespace {

using test_support::ScratchFolder;

// The file is read in binary mode so that the NUL separators in the recorded arguments survive.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program named exiftool in the sidecar folder that records its arguments and answers
// with scripted output and exit code.
class StandInExiftool {
 public:
  // The script finds its reply files through its own folder, so answer() can change the reply
  // between runs without rewriting the program. owner_all makes it executable. The default reply
  // succeeds with a result object that holds no GPS tags.
  StandInExiftool() {
    const auto program = sidecar.write("exiftool",
                                       "#!/bin/sh\n"
                                       "here=$(dirname \"$0\")\n"
                                       "printf '%s\\0' \"$@\" > \"$here/arguments\"\n"
                                       "cat \"$here/stdout\"\n"
                                       "cat \"$here/stderr\" >&2\n"
                                       "exit $(cat \"$here/code\")\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    answer(0, R"([{"SourceFile":"clip"}])");
  }

  // Code, stdout and stderr are kept in separate files that the script reads on every run.
  void answer(int code, std::string_view out, std::string_view err = {}) const {
    sidecar.write("code", std::to_string(code));
    sidecar.write("stdout", out);
    sidecar.write("stderr", err);
  }

  // The arguments file appears only once the script has run at least once.
  bool ran() const { return std::filesystem::exists(sidecar / "arguments"); }

  // The script writes each argument followed by a NUL, so splitting at each NUL gives the
  // arguments back intact, even those with spaces.
  std::vector<std::string> arguments() const {
    std::vector<std::string> list;
    const std::string all = read_file(sidecar / "arguments");
    for (std::size_t start = 0; start < all.size();) {
      const auto end = all.find('\0', start);
      list.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    return list;
  }

  media::ToolSettings tools() const { return {.sidecar_folder = sidecar.path(), .temp_folder = {}}; }

 private:
  ScratchFolder sidecar;
};

// Each test gets its own clip folder and resource folder. In services only the resource folder is
// filled in.
class ReadGpsResolution : public ::testing::Test {
 protected:
  StandInExiftool exiftool;
  ScratchFolder clips;
  ScratchFolder resources;
  LocationServices services{
      .nominatim_base_url = {}, .http = {}, .geocode_limit = {}, .resource_folder = resources.path()};
  std::string clip = clips.write("clip.mp4", "video").string();

  // A GPS group lists longitude first, so "GPS(30.5, 40.5, 10)" gives lat 40.5 and lon 30.5, which
  // is srt_position_reply.
  void srt_with_position() const { clips.write("clip.srt", "GPS(30.5, 40.5, 10)\n"); }
  core::CommandResult run() const { return read_gps(services, exiftool.tools(), clip); }
};

constexpr const char* exiftool_position_output =
    R"([{"SourceFile":"clip","Main:GPSLatitude":48.1374,"Main:GPSLongitude":11.5755}])";
constexpr const char* srt_position_reply = R"({"lat":40.5,"lon":30.5})";

// One scenario: exiftool's exit code and output, whether an SRT file exists, whether read_gps
// should succeed, and the expected reply text or error.
struct ResolutionCase {
  const char* name;
  int code;
  const char* out;
  const char* err;
  bool srt;
  bool succeeds;
  std::string answer;  // the reply's JSON text or the message
};

TEST_F(ReadGpsResolution, ExiftoolFirstThenSrtThenExiftoolsMessage) {
  // A position from ExifTool wins without the SRT being read. When ExifTool finds none or fails,
  // an SRT position answers. With neither, a clean run answers null, while a failed run reports
  // stderr with surrounding spaces and CR/LF trimmed, or an empty message if stderr is empty. A
  // non-zero exit fails even when stdout holds a position.
  const ResolutionCase cases[] = {
      {"position, SRT not consulted", 0, exiftool_position_output, "", true, true,
       R"({"lat":48.1374,"lon":11.5755})"},
      {"none, SRT position", 0, R"([{"SourceFile":"clip"}])", "", true, true, srt_position_reply},
      {"failure, SRT position", 1, "", "Error: File format error - clip.mp4\n", true, true,
       srt_position_reply},
      {"none, no SRT", 0, R"([{"SourceFile":"clip"}])", "", false, true, "null"},
      {"failure, no SRT", 1, "", "  Error: File format error - clip.mp4\r\n", false, false,
       "Error: File format error - clip.mp4"},
      {"failure without error output", 1, "", "", false, false, ""},
      {"failed exit with a position on stdout", 1, exiftool_position_output, "", false, false, ""},
      {"no results", 0, "[]", "", false, false, "ExifTool returned no results"},
      {"no results, SRT position", 0, "[]", "", true, true, srt_position_reply},
      {"not JSON, SRT position", 0, "Warning: odd file\n", "", true, true, srt_position_reply},
  };
  for (const auto& c : cases) {
    // The cases share one clip, so any SRT left by the previous case is removed first.
    std::filesystem::remove(std::filesystem::path(clip).replace_extension("srt"));
    if (c.srt) srt_with_position();
    exiftool.answer(c.code, c.out, c.err);
    const auto result = run();
    ASSERT_EQ(result.ok(), c.succeeds)
        << c.name << ": " << (result.ok() ? result.value().text : result.error());
    EXPECT_EQ(result.ok() ? result.value().text : result.error(), c.answer) << c.name;
  }
}

// With no SRT file, output that is not JSON surfaces as the parse error rather than a null answer.
TEST_F(ReadGpsResolution, OutputThatIsNotJsonIsAParseFailure) {
  exiftool.answer(0, "Warning: odd file\n");
  const auto result = run();
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("Couldn't parse ExifTool output: ")) << result.error();
}

// -G3 gives the Main/DocN group prefixes that the parser ranks, -n asks for numeric values, and
// "--" ends the options before the clip path.
TEST_F(ReadGpsResolution, AsksForTheGpsTagsOfThePathAsGiven) {
  ASSERT_TRUE(run().ok());
  const std::vector<std::string> expected = {"-ee",
                                             "-n",
                                             "-a",
                                             "-G3",
                                             "-api",
                                             "LargeFileSupport=1",
                                             "-GPSLatitude",
                                             "-GPSLongitude",
                                             "-GPSMeasureMode",
                                             "-j",
                                             "--",
                                             clip};
  EXPECT_EQ(exiftool.arguments(), expected);
}

// When resources/exiftool-config/quorvella.config exists, "-config" and its path come before every
// other argument. That raises the count from 12 to 14 and leaves the clip last.
TEST_F(ReadGpsResolution, PackagedConfigurationComesFirst) {
  std::filesystem::create_directory(resources / "exiftool-config");
  const auto config = resources.write("exiftool-config/quorvella.config", "1;\n");
  ASSERT_TRUE(run().ok());
  const auto arguments = exiftool.arguments();
  ASSERT_EQ(arguments.size(), 14u);
  EXPECT_EQ(arguments[0], "-config");
  EXPECT_EQ(arguments[1], config.string());
  EXPECT_EQ(arguments[2], "-ee");
  EXPECT_EQ(arguments[13], clip);
}

// A directory at the configuration path is not passed, so the arguments start with "-ee" as if no
// configuration existed.
TEST_F(ReadGpsResolution, ConfigurationMustBeARegularFile) {
  std::filesystem::create_directories(resources / "exiftool-config" / "quorvella.config");
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(exiftool.arguments().front(), "-ee");
}

// Because of the "--" separator, a name that looks like the -n option still arrives as the final
// argument.
TEST_F(ReadGpsResolution, DashedFileNameStaysAFileName) {
  clip = clips.write("-n.mp4", "video").string();
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(exiftool.arguments().back(), clip);
}

// A relative path, a missing file, a folder and an empty path are each refused before any tool
// starts, with the message echoing the path exactly as given.
TEST_F(ReadGpsResolution, RefusedPathStartsNoTool) {
  for (const std::string& path : {std::string("clips/clip.mp4"), (clips / "missing.mp4").string(),
                                  clips.path().string(), std::string()}) {
    const auto result = read_gps(services, exiftool.tools(), path);
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.error(), "Not a readable video file: " + path);
  }
  EXPECT_FALSE(exiftool.ran());
}

// The runner's message when no exiftool can be found anywhere.
class ReadGpsWithoutExiftool : public ReadGpsResolution {
 protected:
  // PATH is set to an empty folder for the whole process, so the lookup finds nothing. TearDown
  // restores the saved value.
  void SetUp() override {
    if (const char* path = ::getenv("PATH")) saved_path = path;
    ::setenv("PATH", empty.path().c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", saved_path.c_str(), 1); }

  ScratchFolder empty;
  std::string saved_path;
  // The sidecar folder is also empty, so exiftool can be found neither in the sidecar folder nor
  // on PATH.
  media::ToolSettings no_tools{.sidecar_folder = empty.path(), .temp_folder = {}};
};

// Failing to start the tool is an error only while no SRT position exists; once the SRT file is
// written, the same call succeeds with its position.
TEST_F(ReadGpsWithoutExiftool, FailsWithTheRunnersMessageUnlessSrtHasAPosition) {
  const auto failed = read_gps(services, no_tools, clip);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("Couldn't run exiftool (is it installed and on your PATH?): "))
      << failed.error();

  srt_with_position();
  const auto from_srt = read_gps(services, no_tools, clip);
  ASSERT_TRUE(from_srt.ok()) << from_srt.error();
  EXPECT_EQ(from_srt.value().text, srt_position_reply);
}

// Debian's ExifTool on clips made by ffmpeg and tagged by ExifTool itself.
class ReadGpsWithExiftool : public ::testing::Test {
 protected:
  // The sidecar path names a folder that is never created.
  ScratchFolder folder;
  media::ToolSettings tools{.sidecar_folder = folder / "no-sidecar-tools", .temp_folder = {}};
  LocationServices services;

  // ASSERT inside this helper returns only from the helper, so the caller goes on after a failed
  // command.
  static void run_command(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // One second of a 64x48 test pattern at 5 frames per second; the path is single-quoted for the
  // shell.
  std::string make_clip(const std::string& name) const {
    const auto clip = (folder / name).string();
    run_command("ffmpeg -v error -nostdin -f lavfi -i testsrc=size=64x48:rate=5 -t 1 -pix_fmt yuv420p '" +
                clip + "'");
    return clip;
  }

  std::string tagged_clip(const std::string& name, const std::string& assignments) const {
    const auto clip = make_clip(name);
    run_command("exiftool -q -overwrite_original " + assignments + " '" + clip + "'");
    return clip;
  }

  std::string reply(const std::string& clip) const {
    const auto result = read_gps(services, tools, clip);
    return result.ok() ? result.value().text : "failure: " + result.error();
  }
};

// Positions written in Keys, XMP and UserData tags are each found, with the written decimals
// returned unchanged.
TEST_F(ReadGpsWithExiftool, ReadsPositionsWrittenInEachTagFamily) {
  EXPECT_EQ(reply(tagged_clip("keys.mp4", "'-Keys:GPSCoordinates=48.1374, 11.5755, 520'")),
            R"({"lat":48.1374,"lon":11.5755})");
  EXPECT_EQ(reply(tagged_clip("xmp.mp4", "-XMP:GPSLatitude=-33.8688 -XMP:GPSLongitude=151.2093")),
            R"({"lat":-33.8688,"lon":151.2093})");
  EXPECT_EQ(reply(tagged_clip("userdata.mov", "'-UserData:GPSCoordinates=-22.9519, -43.2105'")),
            R"({"lat":-22.9519,"lon":-43.2105})");
}

// The untagged clip first answers null. After a telemetry file with an upper-case extension and
// bracketed latitude/longitude keys is written beside it, the same clip answers that position.
TEST_F(ReadGpsWithExiftool, UntaggedClipFallsBackToTheTelemetryFile) {
  const auto clip = make_clip("DJI_0001.MP4");
  EXPECT_EQ(reply(clip), "null");
  folder.write("DJI_0001.SRT",
               "1\r\n00:00:00,000 --> 00:00:00,033\r\n<font size=\"28\">SrtCnt : 1, DiffTime : 33ms\r\n"
               "[iso : 100] [shutter : 1/640.0] [fnum : 280] [latitude: 46.5613] [longitude: 8.0567] "
               "[rel_alt: 1.300 abs_alt: 1021.500] </font>\r\n\r\n");
  EXPECT_EQ(reply(clip), R"({"lat":46.5613,"lon":8.0567})");
}

// The 2048 bytes repeat every byte value eight times, so ExifTool fails and its message is passed
// through. An SRT file then turns the failure into a position.
TEST_F(ReadGpsWithExiftool, FileThatIsNoVideo) {
  std::string noise;
  for (int round = 0; round < 8; ++round) {
    for (int byte = 0; byte < 256; ++byte) noise.push_back(static_cast<char>(byte));
  }
  const auto clip = folder.write("noise.mp4", noise).string();
  EXPECT_EQ(reply(clip), "failure: Error: File format error - " + clip);
  folder.write("noise.srt", "GPS(8.0567, 46.5613, 1021.5)\n");
  EXPECT_EQ(reply(clip), R"({"lat":46.5613,"lon":8.0567})");
}

TEST_F(ReadGpsWithExiftool, MissingFile) {
  const auto clip = (folder / "gone.mp4").string();
  EXPECT_EQ(reply(clip), "failure: Not a readable video file: " + clip);
}

}  // namespace
}  // namespace quorvella::location
