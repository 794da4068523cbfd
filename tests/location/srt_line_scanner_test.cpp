/*
 * Checks that the SRT line scanner finds the same position whether the bytes arrive as one whole
 * text or in small pieces, and that read_srt_gps reads a very long line to its end. Each case
 * first goes through srt_text_position to get the whole-text answer, which must match the expected
 * JSON. It is then fed to a LineScanner built with 0, in pieces of 1, 2, 3 and 7 bytes and in one
 * piece larger than the input, and every piece size must give that same answer. Results are
 * compared as text, using position_json for a found position and "none" otherwise.
 */
#include "location/srt_line_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "location/srt_gps.h"
#include "support/scratch_folder.h"

namespace quorvella::location {
namespace {

// Turns an optional position into text, so a missing result and a found one can be compared by one
// EXPECT_EQ; an empty optional gives "none".
std::string text_of(const std::optional<GpsCoordinates>& position) {
  return position ? position_json(*position) : "none";
}

// The bytes handed over in pieces of `piece` bytes, every line read as it arrives (none kept whole).
std::optional<GpsCoordinates> read_as_long_lines(std::string_view bytes, std::size_t piece) {
  // A fresh scanner for each call, so state from one case or piece size never carries into the
  // next.
  LineScanner scanner(0);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    // The first piece that completes a usable line ends the read, and the remaining bytes are
    // never fed; this matches the whole-text rule that the first usable line wins.
    if (auto position = scanner.feed(bytes.substr(at, piece))) return position;
  }
  // Reached only when no piece produced a position, so the last line, which may have no newline,
  // is settled here.
  return scanner.finish();
}

// One scanner case: a label for failure messages, the input bytes, and the expected position_json
// text or "none".
struct LineCase {
  const char* name;
  std::string bytes;
  std::string position;
};

// Each case, read whole and in pieces of every size, as long lines, gives the answer of the lines kept whole.
TEST(LineScanner, LongLinesGiveTheAnswerOfWholeLines) {
  // Repeats three kinds of blank until the text is past 3000 bytes, so the blank runs in the
  // "across pieces" cases span many pieces at every tested size.
  std::string far;
  while (far.size() < 3000) far += " \u3000\t";
  // The expectations show that the first two usable items of a group are longitude then latitude,
  // and any third item is ignored: "GPS(113.9\xff, 22.5, 7)" drops its first item and gives lon
  // 22.5 and lat 7. A group such as 200, 95 gives nothing, so the keys on the same line are used
  // instead.
  const LineCase cases[] = {
      {"group", "GPS(113.9467, 22.5431, 18)", R"({"lat":22.5431,"lon":113.9467})"},
      {"spaced group", "GPS (113.9,22.5)", R"({"lat":22.5,"lon":113.9})"},
      {"group without a close", "GPS(113.9, 22.5", "none"},
      {"unusable items skipped", "GPS(abc, 1 2, 113.9, , 22.5e0)", R"({"lat":22.5,"lon":113.9})"},
      {"group after a spaced one wins", "GPS (1, 2) GPS(3, 4)", R"({"lat":4,"lon":3})"},
      {"failed group falls back to keys", "GPS(200, 95) latitude: 22.5 longitude: 114",
       R"({"lat":22.5,"lon":114})"},
      {"overlapping opening", "GGPS((GPS(5, 6)", "none"},
      {"unicode blanks in items", "GPS(\t113.9\u00a0, \u300022.5 )", R"({"lat":22.5,"lon":113.9})"},
      {"invalid bytes in an item", "GPS(113.9\xff, 22.5, 7)", R"({"lat":7,"lon":22.5})"},
      {"cut-off blank is no blank", "GPS(113.9\xe3\x80, 22.5, 7)", R"({"lat":7,"lon":22.5})"},
      {"keys any case", "LaTiTuDe : 22.5 LONGTITUDE:\u2003-114.25x", R"({"lat":22.5,"lon":-114.25})"},
      {"longitude before longtitude", "latitude: 1 longtitude: 3 longitude: 2", R"({"lat":1,"lon":2})"},
      {"unreadable longitude tries longtitude", "latitude: 1 longitude: x longtitude: 3",
       R"({"lat":1,"lon":3})"},
      {"only the first key counts", "latitude_ref N latitude: 12 longitude: 3", "none"},
      {"run ends the number", "latitude:1.5.2 longitude: 3", "none"},
      {"overlapping key", "llatitude: 1 lolongitude: 2", R"({"lat":1,"lon":2})"},
      {"blanks across pieces", "GPS(" + far + "1," + far + "2" + far + ")", R"({"lat":2,"lon":1})"},
      {"text after a number", "GPS(" + far + "1," + far + " 2" + far + "x)", "none"},
      {"long digits", "latitude: 1." + std::string(2000, '0') + "1 longitude: 2", R"({"lat":1,"lon":2})"},
      {"CR before LF dropped", "latitude: 1 longitude: 2\r\n", R"({"lat":1,"lon":2})"},
      {"lone CR kept", "latitude: 1\rlongitude: 2", R"({"lat":1,"lon":2})"},
      {"CR on the last line", "x\nlatitude: 1 longitude: 2\r", R"({"lat":1,"lon":2})"},
      {"first usable line", "GPS(0, 0)\nlatitude: 5\nGPS(7, 8)\nGPS(9, 10)", R"({"lat":8,"lon":7})"},
      {"empty", "", "none"},
  };
  // The whole-text answer is checked first and then becomes the reference, so a piece-size
  // mismatch is reported apart from a plainly wrong answer.
  for (const auto& c : cases) {
    const std::string whole = text_of(srt_text_position(c.bytes));
    EXPECT_EQ(whole, c.position) << c.name;
    // Pieces of 1 byte split every item, key and multi-byte blank at every boundary; bytes.size()
    // + 1 hands everything over in a single piece.
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, c.bytes.size() + 1})
      EXPECT_EQ(text_of(read_as_long_lines(c.bytes, piece)), whole) << c.name << ", pieces of " << piece;
  }
}

TEST(ReadSrtGps, AHugeLineIsReadToItsEnd) {
  test_support::ScratchFolder folder;
  // Only the video's path is passed in; the test expects read_srt_gps to find clip.SRT beside it.
  const auto clip = folder.write("clip.mp4", "not really a video");
  std::string line;
  while (line.size() < 3 * 1024 * 1024) line += "frame 12 ISO 100 \xff\xfe shutter 1/60 GPS ( ";
  folder.write("clip.SRT", "1\r\n" + line + "latitude: 22.5431 longitude: 113.9467\r\nGPS(1, 2)\r\n");
  // The GPS(1, 2) on the following line must not win, because the huge line before it is already
  // usable.
  EXPECT_EQ(text_of(read_srt_gps(clip)), R"({"lat":22.5431,"lon":113.9467})");
}

}  // namespace
}  // namespace quorvella::location
