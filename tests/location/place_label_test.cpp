/*
 * Tests place_label, which turns a Nominatim reverse-geocoding body into an optional "locality,
 * state, country" label, or an error message when the body cannot be read.
 */
#include "location/place_label.h"

#include <gtest/gtest.h>

namespace quorvella::location {
namespace {

TEST(PlaceLabel, JoinsLocalityStateAndCountry) {
  // Town is taken over village, and hamlet also serves as a locality. An empty city still counts
  // as present, which leaves a leading ", ". A null city falls through to town. Values are not
  // trimmed, unknown top-level fields are ignored, and a body with no locality, state or country
  // gives nullopt without an error.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"({"address":{"city":"Munich","state":"Bavaria","country":"Germany"}})", "Munich, Bavaria, Germany"},
      {R"({"address":{"village":"Lahn","town":"Hallstatt","state":"Upper Austria","country":"Austria"}})",
       "Hallstatt, Upper Austria, Austria"},
      {R"({"address":{"hamlet":"Gjógv","country":"Føroyar"}})", "Gjógv, Føroyar"},
      {R"({"address":{"city":"","state":"Bavaria","country":"Germany"}})", ", Bavaria, Germany"},
      {R"({"address":{"city":null,"town":"Hallstatt"}})", "Hallstatt"},
      {R"({"address":{"road":"Marienplatz","postcode":"80331"}})", std::nullopt},
      {R"({"error":"Unable to geocode"})", std::nullopt},
      {R"({"address":null})", std::nullopt},
      {R"({"place_id":1,"address":{"country":" Germany "},"lat":"48.1"})", " Germany "},
  };
  for (const auto& [body, expected] : cases) {
    const auto label = place_label(body);
    ASSERT_TRUE(label.ok()) << body << ": " << label.error();
    EXPECT_EQ(label.value(), expected) << body;
  }
}

TEST(PlaceLabel, RefusesUnreadableReplies) {
  // Each body is paired with a fragment of the parser's detail: a wrong value type, text that is
  // not JSON, a duplicate key, an address that is not an object, a top level that is not an
  // object, and trailing text.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"address":{"city":5}})", "expected a string"},
      {"<html>Bad Gateway</html>", " at line 1 column "},
      {R"({"address":{"city":"A","city":"B"}})", "duplicate field `city`"},
      {R"({"address":"Munich"})", "struct NominatimAddress"},
      {"5", "expected struct NominatimResponse"},
      {R"({"address":{}} x)", "trailing characters"},
  };
  // Every failure shares the Nominatim prefix, followed by the parser's own detail.
  for (const auto& [body, detail] : cases) {
    const auto label = place_label(body);
    ASSERT_FALSE(label.ok()) << body;
    EXPECT_TRUE(label.error().starts_with("Couldn't parse Nominatim response: ")) << label.error();
    EXPECT_NE(label.error().find(detail), std::string::npos) << label.error();
  }
}

}  // namespace
}  // namespace quorvella::location
