// Feeds arbitrary bytes to the ExifTool output reader and checks what the GPS command relies on: the two
// failures come exactly when the text is not JSON or holds no result object, and a position it answers is
// a usable one, taken from a latitude and a longitude tag of the first result.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/json_reader.h"
#include "location/exiftool_gps.h"
#include "location/gps_coordinates.h"

namespace {

namespace json = quorvella::core::json;
namespace location = quorvella::location;

void require(bool condition) {
  if (!condition) std::abort();
}

bool has_result_object(const json::Value& root) {
  return root.is_array() && !root.elements().empty() && root.elements().front().is_object();
}

// Whether a member of the result whose key ends with `tag` holds exactly this number.
bool given_as(const json::Value& result, std::string_view tag, double number) {
  for (const json::Member& member : result.members()) {
    if (std::string_view(member.key).ends_with(tag) && member.value.is_number() &&
        member.value.number() == number)
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto position = location::parse_exiftool_gps(text);
  auto document = json::parse_document(text);
  if (!document.ok()) {
    require(!position.ok() && position.error() == "Couldn't parse ExifTool output: " + document.error());
    return 0;
  }
  if (!has_result_object(document.value())) {
    require(!position.ok() && position.error() == "ExifTool returned no results");
    return 0;
  }
  require(position.ok());
  if (const auto& found = position.value()) {
    require(location::is_position(found->lat, found->lon));
    const json::Value& result = document.value().elements().front();
    require(given_as(result, "GPSLatitude", found->lat) && given_as(result, "GPSLongitude", found->lon));
  }
  return 0;
}
