/*
 * Tests parse_exiftool_gps, which reads ExifTool's JSON output and returns either an optional
 * position or an error message. The table test covers how one position is chosen among group
 * slots. Untagged and Main tags come ahead of numbered Doc groups, Doc groups rank by number and
 * then by sub-document, and a 1D measure mode in a document disqualifies that document's slots.
 * Every table row must parse without error and differ only in the position it yields. Two further
 * tests pin the two error messages: one for JSON that has no leading result object, one for text
 * that is not exactly one JSON value.
 */
#include "location/exiftool_gps.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvella::location {
namespace {

// One table row: the raw stdout to parse and the position expected, or nullopt when no slot
// qualifies.
struct OutputCase {
  const char* name;
  std::string output;
  std::optional<GpsCoordinates> expected;
};

// Presence is checked with ASSERT first, so an absent result is never dereferenced. Coordinates
// are then compared with exact double equality, so any rounding added while reading the JSON
// numbers fails the row.
void expect_position(const char* name, const std::optional<GpsCoordinates>& got,
                     const std::optional<GpsCoordinates>& expected) {
  ASSERT_EQ(got.has_value(), expected.has_value()) << name;
  if (!expected) return;
  EXPECT_EQ(got->lat, expected->lat) << name;
  EXPECT_EQ(got->lon, expected->lon) << name;
}

TEST(ParseExiftoolGps, PicksTheFirstQualifyingSlot) {
  // Points worth knowing in these rows. A fractional mode such as 1.5 leaves no usable slot.
  // "Doc+3" counts as document 3. One past the 64-bit maximum overflows, so that group is skipped,
  // as are "Doc", "DocX", "Track1" and "Doc1-". Main at 0,0 is not a position, so Doc1 answers. A
  // latitude given as text does not count. For a repeated key the last value wins. Only the first
  // array element is read.
  const OutputCase cases[] = {
      {"one empty object", R"([{}])", std::nullopt},
      {"bare tags belong to Main", R"([{"SourceFile":"/a.mp4","GPSLatitude":48.1,"GPSLongitude":11.5}])",
       GpsCoordinates{48.1, 11.5}},
      {"Main beats Doc1 though Doc1 sorts first",
       R"([{"Main:GPSLatitude":1.5,"Main:GPSLongitude":2.5,"Doc1:GPSLatitude":3.5,"Doc1:GPSLongitude":4.5}])",
       GpsCoordinates{1.5, 2.5}},
      {"Doc1 with 1D mode is passed over for Doc2",
       R"([{"Doc1:GPSMeasureMode":1,"Doc1:GPSLatitude":3.5,"Doc1:GPSLongitude":4.5,
            "Doc2:GPSLatitude":5.5,"Doc2:GPSLongitude":6.5}])",
       GpsCoordinates{5.5, 6.5}},
      {"a 2D mode passes", R"([{"Doc1:GPSMeasureMode":2,"Doc1:GPSLatitude":3.5,"Doc1:GPSLongitude":4.5}])",
       GpsCoordinates{3.5, 4.5}},
      {"a mode given as a fraction",
       R"([{"Doc1:GPSMeasureMode":1.5,"Doc1:GPSLatitude":3,"Doc1:GPSLongitude":4}])", std::nullopt},
      {"Main's mode is ignored",
       R"([{"Main:GPSMeasureMode":1,"Main:GPSLatitude":1.5,"Main:GPSLongitude":2.5}])",
       GpsCoordinates{1.5, 2.5}},
      {"a sub-document's mode is its document's",
       R"([{"Doc1-1:GPSMeasureMode":1,"Doc1:GPSLatitude":3.5,"Doc1:GPSLongitude":4.5,
            "Doc2:GPSLatitude":5.5,"Doc2:GPSLongitude":6.5}])",
       GpsCoordinates{5.5, 6.5}},
      {"Doc1 beats Doc1-1",
       R"([{"Doc1-1:GPSLatitude":7.5,"Doc1-1:GPSLongitude":8.5,"Doc1:GPSLatitude":3.5,"Doc1:GPSLongitude":4.5}])",
       GpsCoordinates{3.5, 4.5}},
      {"Doc1-1 beats Doc1-2",
       R"([{"Doc1-2:GPSLatitude":9.5,"Doc1-2:GPSLongitude":9.5,"Doc1-1:GPSLatitude":7.5,"Doc1-1:GPSLongitude":8.5}])",
       GpsCoordinates{7.5, 8.5}},
      {"Doc2 before Doc10 by number",
       R"([{"Doc10:GPSLatitude":1,"Doc10:GPSLongitude":1,"Doc2:GPSLatitude":2,"Doc2:GPSLongitude":2}])",
       GpsCoordinates{2, 2}},
      {"Doc-1 group with largest sub-document number",
       R"([{"Doc1-18446744073709551615:GPSLatitude":2,"Doc1-18446744073709551615:GPSLongitude":3}])",
       GpsCoordinates{2, 3}},
      {"Doc with a plus sign", R"([{"Doc+3:GPSLatitude":2,"Doc+3:GPSLongitude":3}])", GpsCoordinates{2, 3}},
      {"unparsable groups are skipped",
       R"([{"Doc:GPSLatitude":1,"Doc:GPSLongitude":1,"Doc18446744073709551616:GPSLatitude":1,
            "Doc18446744073709551616:GPSLongitude":1,"DocX:GPSLatitude":1,"DocX:GPSLongitude":1,
            "Track1:GPSLatitude":1,"Track1:GPSLongitude":1,"Doc1-:GPSLatitude":1,"Doc1-:GPSLongitude":1}])",
       std::nullopt},
      {"half a position in each slot", R"([{"Main:GPSLatitude":1,"Doc1:GPSLongitude":1}])", std::nullopt},
      {"an invalid Main falls through to Doc1",
       R"([{"Main:GPSLatitude":0,"Main:GPSLongitude":0,"Doc1:GPSLatitude":-33.8688,"Doc1:GPSLongitude":151.2093}])",
       GpsCoordinates{-33.8688, 151.2093}},
      {"bounds pass", R"([{"GPSLatitude":90,"GPSLongitude":-180}])", GpsCoordinates{90, -180}},
      {"latitude past 90", R"([{"GPSLatitude":90.000001,"GPSLongitude":10}])", std::nullopt},
      {"zero latitude with a longitude", R"([{"GPSLatitude":0,"GPSLongitude":12.5}])",
       GpsCoordinates{0, 12.5}},
      {"a latitude as text is ignored", R"([{"GPSLatitude":"48.1","GPSLongitude":11.5}])", std::nullopt},
      {"tags compare case-sensitively", R"([{"gpslatitude":48.1,"GPSLongitude":11.5}])", std::nullopt},
      {"the last of a repeated key counts", R"([{"GPSLatitude":"x","GPSLongitude":11.5,"GPSLatitude":48.5}])",
       GpsCoordinates{48.5, 11.5}},
      {"further array elements are ignored",
       R"([{"SourceFile":"a"},{"GPSLatitude":48.1,"GPSLongitude":11.5}])", std::nullopt},
      {"white space around the value", " \n[{\"GPSLatitude\":1,\"GPSLongitude\":2}]\n", GpsCoordinates{1, 2}},
  };
  // Each output must parse successfully even when no position is found; on failure the case name
  // and the parser's message are printed.
  for (const auto& c : cases) {
    const auto result = parse_exiftool_gps(c.output);
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
    expect_position(c.name, result.value(), c.expected);
  }
}

// Each of these is valid JSON but not an array whose first element is an object, so each gives the
// same no-results message rather than a parse error.
TEST(ParseExiftoolGps, FailsWithoutAResultObject) {
  for (const char* output : {"[]", "{}", "[1]", "[[{}]]", "null", "\"text\""}) {
    const auto result = parse_exiftool_gps(output);
    ASSERT_FALSE(result.ok()) << output;
    EXPECT_EQ(result.error(), "ExifTool returned no results") << output;
  }
}

// Empty text, trailing text after the array, a bare warning line and a missing value are all parse
// failures, and each message carries the parser's position through " at line ".
TEST(ParseExiftoolGps, FailsOnTextThatIsNotOneJsonValue) {
  for (const char* output : {"", "[{}] x", "Warning: something", "[{\"GPSLatitude\":}]"}) {
    const auto result = parse_exiftool_gps(output);
    ASSERT_FALSE(result.ok()) << output;
    EXPECT_TRUE(result.error().starts_with("Couldn't parse ExifTool output: ")) << result.error();
    EXPECT_NE(result.error().find(" at line "), std::string::npos) << result.error();
  }
}

}  // namespace
}  // namespace quorvella::location
