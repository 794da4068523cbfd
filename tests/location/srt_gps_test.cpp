/*
 * Tests the SRT telemetry reader from single lines up to files. srt_line_position reads either a
 * GPS group, longitude first, or keyed latitude and longitude numbers, and srt_keyed_number finds
 * one keyed value. srt_text_position scans lines until one yields a position, and srt_candidates
 * names the SRT files beside a clip. read_srt_gps ties these together: it tries the candidates in
 * order, applies an inclusive size limit, reads in 64 KiB pieces and answers promptly for files
 * that are not regular.
 */
#include "location/srt_gps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <string>

#include "support/scratch_folder.h"

namespace quorvella::location {
namespace {

using test_support::ScratchFolder;

void expect_position(const std::string& what, const std::optional<GpsCoordinates>& got,
                     const std::optional<GpsCoordinates>& expected) {
  ASSERT_EQ(got.has_value(), expected.has_value()) << what;
  if (!expected) return;
  EXPECT_EQ(got->lat, expected->lat) << what;
  EXPECT_EQ(got->lon, expected->lon) << what;
}

TEST(SrtLinePosition, ReadsGroupAndKeyedForms) {
  // The GPS group must be upper case, may have a space before its parenthesis, and needs two
  // numbers and a closing parenthesis. Fields that are not numbers are skipped, and tabs and
  // Unicode spaces around numbers are allowed. The keyed form also accepts "longtitude". When the
  // group on a line is unusable, the keyed form on the same line is tried. In the row with both
  // longitude keys, the longitude value is used.
  const std::pair<const char*, std::optional<GpsCoordinates>> cases[] = {
      {"GPS(113.9467, 22.5431, 18)", GpsCoordinates{22.5431, 113.9467}},
      {"GPS (113.9467,22.5431)", GpsCoordinates{22.5431, 113.9467}},
      {"gps(113.9467,22.5431)", std::nullopt},
      {"GPS(abc, 113.9, 22.5)", GpsCoordinates{22.5, 113.9}},
      {"GPS(0.0, 0.0, 0)", std::nullopt},
      {"GPS(1)", std::nullopt},
      {"GPS(113.9, 22.5", std::nullopt},
      {"GPS(\t113.9\u00a0, \u300022.5 )", GpsCoordinates{22.5, 113.9}},
      {"F/2.8, SS 240, GPS(-122.4194, 37.7749, 12.3), D 5m", GpsCoordinates{37.7749, -122.4194}},
      {"[latitude: 22.5431] [longtitude: 113.9467]", GpsCoordinates{22.5431, 113.9467}},
      {"Latitude : 22.5 Longitude : 114", GpsCoordinates{22.5, 114}},
      {"[latitude: 22.5] [longitude: 200]", std::nullopt},
      {"GPS(1) [latitude: 22.5] [longitude: 114]", GpsCoordinates{22.5, 114}},
      {"GPS(200, 95) [latitude: 22.5] [longitude: 114]", GpsCoordinates{22.5, 114}},
      {"[latitude: 22.5] [longitude: 114.1] [longtitude: 50]", GpsCoordinates{22.5, 114.1}},
      {"[latitude: 22.5]", std::nullopt},
      {"[longitude: 114]", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [line, expected] : cases) expect_position(line, srt_line_position(line), expected);
}

// The key matches without regard to case, at its first occurrence only. Only spaces may come
// between key and colon. The number is the run after the colon, with trailing letters dropped but
// a malformed run refused. So "latitude_ref N latitude: 12" fails, because the first occurrence is
// followed by "_ref".
TEST(SrtKeyedNumber, TakesTheRunAfterTheFirstOccurrenceAndAColon) {
  const std::tuple<const char*, const char*, std::optional<double>> cases[] = {
      {"[latitude: 22.5431]", "latitude", 22.5431},
      {"LATITUDE:-33.5", "latitude", -33.5},
      {"latitude  :  +7.25abc", "latitude", 7.25},
      {"latitude:\u00a012", "latitude", 12},
      {"latitude = 12", "latitude", std::nullopt},
      {"latitude 12", "latitude", std::nullopt},
      {"latitude: 1.2.3", "latitude", std::nullopt},
      {"latitude: -", "latitude", std::nullopt},
      {"latitude: x12", "latitude", std::nullopt},
      {"latitude:", "latitude", std::nullopt},
      {"latitude_ref N latitude: 12", "latitude", std::nullopt},
      {"rel_alt: 1.5", "latitude", std::nullopt},
  };
  for (const auto& [line, key, expected] : cases) {
    const auto got = srt_keyed_number(line, key);
    ASSERT_EQ(got.has_value(), expected.has_value()) << line;
    if (expected) {
      EXPECT_EQ(*got, *expected) << line;
    }
  }
}

// Only LF ends a line, and a CR before it is ignored. A lone CR stays inside the line, so both
// keys count there. A 0,0 line is passed over, and latitude and longitude split across two lines
// give nothing.
TEST(SrtTextPosition, SplitsLinesAtLineFeeds) {
  expect_position("CRLF lines",
                  srt_text_position("1\r\n00:00:00,000 --> 00:00:01,000\r\nGPS(2.5, 1.5, 0)\r\n"),
                  GpsCoordinates{1.5, 2.5});
  expect_position("last line without LF", srt_text_position("1\nGPS(0,0)\n[latitude: 3] [longitude: 4]"),
                  GpsCoordinates{3, 4});
  expect_position("one line per position", srt_text_position("[latitude: 3]\n[longitude: 4]\n"),
                  std::nullopt);
  expect_position("first usable line wins", srt_text_position("GPS(0, 0)\nGPS(5, 6)\nGPS(7, 8)\n"),
                  GpsCoordinates{6, 5});
  expect_position("invalid UTF-8 is replaced", srt_text_position("\xff\xfe GPS(5, 6)\n"),
                  GpsCoordinates{6, 5});
  expect_position("a lone CR is no line break", srt_text_position("[latitude: 3]\r[longitude: 4]"),
                  GpsCoordinates{3, 4});
}

// Only the last extension is replaced, the upper-case name comes first, and a path with no
// extension gains one.
TEST(SrtCandidates, ReplaceTheLastExtensionUpperCaseFirst) {
  const auto candidates = srt_candidates("/clips/DJI_0001.backup.MP4");
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0], "/clips/DJI_0001.backup.SRT");
  EXPECT_EQ(candidates[1], "/clips/DJI_0001.backup.srt");
  EXPECT_EQ(srt_candidates("/clips/clip")[0], "/clips/clip.SRT");
}

class ReadSrtGps : public ::testing::Test {
 protected:
  ScratchFolder folder;
  // The clip's content is never read; only its path is used to name the candidates.
  std::filesystem::path clip = folder.write("clip.mp4", "not really a video");
};

TEST_F(ReadSrtGps, NoTelemetryFileGivesNone) { EXPECT_FALSE(read_srt_gps(clip).has_value()); }

TEST_F(ReadSrtGps, UpperCaseCandidateIsReadFirst) {
  std::string upper;
  for (int line = 1; line < 40; ++line) upper += "no position on line " + std::to_string(line) + "\n";
  upper += "GPS(10.5, 20.5, 3)\n";
  folder.write("clip.SRT", upper);
  folder.write("clip.srt", "GPS(30.5, 40.5)\n");
  expect_position("SRT", read_srt_gps(clip), GpsCoordinates{20.5, 10.5});
}

// 0,0 is not a position, so the upper-case file yields nothing and the lower-case one is read.
TEST_F(ReadSrtGps, LowerCaseCandidateWhenTheFirstGivesNothing) {
  folder.write("clip.SRT", "GPS(0, 0)\n");
  folder.write("clip.srt", "GPS(30.5, 40.5)\n");
  expect_position("srt", read_srt_gps(clip), GpsCoordinates{40.5, 30.5});
}

// A folder with the upper-case name is skipped rather than treated as a failure.
TEST_F(ReadSrtGps, FolderUnderTheNameIsPassedOver) {
  std::filesystem::create_directory(folder / "clip.SRT");
  folder.write("clip.srt", "GPS(30.5, 40.5)\n");
  expect_position("folder", read_srt_gps(clip), GpsCoordinates{40.5, 30.5});
}

// A symbolic link is followed to the file it names.
TEST_F(ReadSrtGps, LinkToAFileIsFollowed) {
  const auto target = folder.write("telemetry.txt", "GPS(30.5, 40.5)\n");
  std::filesystem::create_symlink(target, folder / "clip.srt");
  expect_position("link", read_srt_gps(clip), GpsCoordinates{40.5, 30.5});
}

// A file of exactly srt_size_limit bytes is read. One byte more gives nothing, even though the
// position line is still there.
TEST_F(ReadSrtGps, SizeLimitIsInclusive) {
  const std::string line = "GPS(30.5, 40.5)\n";
  std::string bytes(srt_size_limit - line.size(), 'x');
  bytes.append(line);
  ASSERT_EQ(bytes.size(), srt_size_limit);
  folder.write("clip.srt", bytes);
  expect_position("at the limit", read_srt_gps(clip), GpsCoordinates{40.5, 30.5});

  folder.write("clip.srt", "x" + bytes);
  expect_position("one byte over", read_srt_gps(clip), std::nullopt);
}

// The file is read in pieces of 64 KiB; a line cut by a piece's end is read whole.
TEST_F(ReadSrtGps, LineAcrossTheReadingPiecesIsReadWhole) {
  // The position line starts at offset start, after start - 1 filler bytes and an LF. So piece -
  // 20 cuts the line inside the first piece, and piece puts its start exactly on the boundary.
  constexpr std::size_t piece = 64 * 1024;
  for (std::size_t start : {piece - 20, piece - 1, piece, piece + 1}) {
    std::string bytes(start - 1, 'x');
    bytes += "\n[latitude: 22.5431] [longitude: 113.9467]\r\n";
    folder.write("clip.srt", bytes);
    expect_position("line at " + std::to_string(start), read_srt_gps(clip),
                    GpsCoordinates{22.5431, 113.9467});
  }
}

// Any of these would block a plain read for ever, or never reach its end.
TEST_F(ReadSrtGps, NonRegularFilesAnswerPromptly) {
  // With no writer, the FIFO would block an open or read, and /dev/zero never ends. Both names
  // must be refused, and the wait is bounded at 10 seconds.
  ASSERT_EQ(::mkfifo((folder / "clip.SRT").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder / "clip.srt");
  auto answer = std::async(std::launch::async, [this] { return read_srt_gps(clip); });
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(answer.get().has_value());
}

}  // namespace
}  // namespace quorvella::location
