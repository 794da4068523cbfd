/*
 * Tests the number-to-text helpers. plain_decimal gives the shortest text that reads back as the
 * same double, never using an exponent. three_decimals rounds the stored value to three places,
 * and json_number gives a decimal that reads back to the same value.
 */
#include "media/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace quorvella::media {
namespace {

TEST(PlainDecimalTest, ShortestRoundTripTextWithoutExponent) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0 / 5, "0.2"},
      {1.0 / 1, "1"},
      {1.0 / 0.5, "2"},
      {1.0 / 3, "0.3333333333333333"},
      {1.0 / 30, "0.03333333333333333"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_decimal(c.value), c.text) << c.value;
}

TEST(PlainDecimalTest, TinyRateIsWrittenOutInFull) {
  // This is about 1e-300, so the text carries some 300 zeros after the point and must still parse
  // back exactly.
  const auto text = plain_decimal(1.0 / 1e300);
  EXPECT_TRUE(text.starts_with("0.000000000")) << text;
  EXPECT_EQ(text.find('e'), std::string::npos);
  EXPECT_EQ(std::stod(text), 1.0 / 1e300);
}

TEST(ThreeDecimalsTest, NearestTextToTheStoredValue) {
  // 0.0005 gives 0.001 while 1.0005 gives 1.000, because rounding works on the stored binary
  // value, and for 1.0005 that value lies just below the midpoint.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {12.5, "12.500"},  {1, "1.000"},   {0.0004, "0.000"}, {0.0005, "0.001"},
      {1.0005, "1.000"}, {2.5, "2.500"}, {0, "0.000"},      {3600.1234, "3600.123"},
  };
  for (const auto& c : cases) EXPECT_EQ(three_decimals(c.value), c.text) << c.value;
}

TEST(JsonNumberTest, ReadsBackAsTheSameValue) {
  EXPECT_EQ(json_number(12.345), "12.345");
  EXPECT_EQ(json_number(12), "12");
  // 0.1 + 0.2 is not the double nearest 0.3, so 17 significant digits are needed for it to read
  // back as the same value.
  EXPECT_EQ(json_number(0.1 + 0.2), "0.30000000000000004");
}

}  // namespace
}  // namespace quorvella::media
