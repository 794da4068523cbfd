/*
 * Tests the coordinate helpers: the acceptance rule of is_position, the text written by
 * position_json and plain_decimal_text, and decimal reading. read_decimal reads a whole text at
 * once, while DecimalReader is fed one character at a time. The reader must match read_decimal bit
 * for bit on every text, including texts thousands of digits long whose exponent cancels most of
 * those digits.
 */
#include "location/gps_coordinates.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "location/decimal_number.h"

namespace quorvella::location {
namespace {

// Non-finite inputs used to check that infinities and NaN are refused in either coordinate.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct PairCase {
  double lat;
  double lon;
  bool accepted;
};

TEST(IsPosition, AcceptsFiniteInBoundsNonZeroPairs) {
  const PairCase cases[] = {
      {48.1374, 11.5755, true}, {90, -180, true},       {-90, 180, true},     {0, 12.5, true},
      {12.5, 0, true},          {90.000001, 0, false},  {0, 180.0001, false}, {0, 0, false},
      {-0.0, 0, false},         {0, -0.0, false},       {nan, 10, false},     {10, nan, false},
      {infinity, 10, false},    {10, -infinity, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_position(c.lat, c.lon), c.accepted) << c.lat << ", " << c.lon;
  }
}

// Latitude comes before longitude, and integral values carry no fraction or exponent: 90 is
// written as 90, not 90.0.
TEST(PositionJson, WritesLatThenLonAsNumbers) {
  EXPECT_EQ(position_json({1.5, 2.25}), R"({"lat":1.5,"lon":2.25})");
  EXPECT_EQ(position_json({-33.8688, 151.2093}), R"({"lat":-33.8688,"lon":151.2093})");
  EXPECT_EQ(position_json({90, -180}), R"({"lat":90,"lon":-180})");
}

// The output uses the shortest digits that read back to the same double, so 0.1 + 0.2 needs all 17
// significant digits. Very large and very small values such as 1e21 and 1e-7 are spelled out in
// full.
TEST(PlainDecimalText, ShortestRoundTripDigitsWithoutExponent) {
  const std::pair<double, const char*> cases[] = {
      {10, "10"},
      {45.5, "45.5"},
      {-33.8688, "-33.8688"},
      {0.0000001, "0.0000001"},
      {-0.5, "-0.5"},
      {1e21, "1000000000000000000000"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-179.99999999, "-179.99999999"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(plain_decimal_text(value), text);
}

// An optional sign, digits with an optional dot on either side, and an optional exponent are
// accepted. Overflow gives ±infinity and underflow gives 0 rather than a failure. Surrounding
// spaces, hex, the words inf and nan, doubled signs and a decimal comma are all refused.
TEST(ReadDecimal, ReadsSignedDecimalsWithFractionAndExponent) {
  const std::pair<const char*, double> readable[] = {
      {"22.5431", 22.5431}, {"+5", 5},           {"-0.5", -0.5},        {"5.", 5},
      {".5", 0.5},          {"1e2", 100},        {"1E-2", 0.01},        {"-1.5e+1", -15},
      {"007", 7},           {"1e400", infinity}, {"-1e400", -infinity}, {"1e-400", 0},
  };
  for (const auto& [text, value] : readable) {
    const auto read = read_decimal(text);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(*read, value) << text;
  }
  for (const char* text : {"", ".", "-", "+", "1.2.3", "1-2", "abc", "inf", "nan", "1e", "1e+", " 1", "1 ",
                           "0x10", "--1", "1,5"}) {
    EXPECT_FALSE(read_decimal(text).has_value()) << '"' << text << '"';
  }
}

// Builds the long digit runs used below.
std::string repeated(char c, std::size_t count) { return std::string(count, c); }

// Read a character at a time, a number gives exactly what read_decimal gives for the whole text,
// however many digits it has.
TEST(DecimalReader, ReadsAsReadDecimalDoes) {
  // Halfway between 1 and the next double: rounds to even, unless any later digit is non-zero.
  const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
  // Alongside the plain cases, these texts stress exactness: exponents too large for 64 bits on a
  // zero or a one, the edge of the smallest subnormal, thousands of digits that the exponent
  // cancels, and a tie that only a digit after 2000 zeros breaks.
  const std::string texts[] = {
      "22.5431",
      "+5",
      "-0.5",
      "5.",
      ".5",
      "1e2",
      "1E-2",
      "-1.5e+1",
      "007",
      "-0",
      "-0.000e5",
      "0e99999999999999999999",
      "-0e-99999999999999999999",
      "1e400",
      "-1e400",
      "1e-400",
      "1e99999999999999999999",
      "4.9e-324",
      "2.4e-324",
      "",
      ".",
      "-",
      "+",
      "1.2.3",
      "1-2",
      "abc",
      "1e",
      "1e+",
      " 1",
      "--1",
      "+-1",
      "1e5e5",
      "e5",
      ".e5",
      halfway,
      halfway + repeated('0', 2000),
      halfway + repeated('0', 2000) + "1",
      "0." + repeated('0', 3000) + "17e3010",
      "-" + repeated('9', 5000) + "." + repeated('9', 5000),
      "1" + repeated('0', 400) + "e-400",
      repeated('0', 5000) + "1" + repeated('0', 5000) + "e-5000",
      "9007199254740993" + repeated('0', 900) + "e-900",
      "9007199254740993" + repeated('0', 900) + "1e-901",
  };
  // A fresh reader is used for each text, so no state carries over between texts.
  for (const std::string& text : texts) {
    DecimalReader reader;
    for (char c : text) reader.push(c);
    const auto expected = read_decimal(text);
    const auto read = reader.value();
    // Only the first 60 characters are shown in failure messages, since some texts run past 10000
    // characters.
    const std::string shown = text.substr(0, 60);
    ASSERT_EQ(read.has_value(), expected.has_value()) << shown;
    if (expected) {
      // Bit patterns are compared so that -0 and 0 count as different results.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(*expected)) << shown;
    }
  }
  // The loop only proves the two readers agree. This checks that the trailing 1 really breaks the
  // tie upward past 1.0, instead of both readers rounding to even.
  const auto rounded_up = read_decimal(halfway + repeated('0', 2000) + "1");
  ASSERT_TRUE(rounded_up.has_value());
  EXPECT_GT(*rounded_up, 1.0);
}

}  // namespace
}  // namespace quorvella::location
