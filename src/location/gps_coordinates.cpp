/*
 * Checks latitude and longitude pairs for use as a position and writes a pair as a small JSON
 * object.
 */
#include "location/gps_coordinates.h"

#include <charconv>
#include <cmath>

namespace quorvella::location {

namespace {

std::string number_json(double value) {
  char buffer[64];
  // Without a format, to_chars writes the shortest text that reads back as the same double, so
  // 51.5 gives "51.5"; 64 bytes is ample.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

bool is_position(double lat, double lon) {
  if (!std::isfinite(lat) || !std::isfinite(lon)) return false;
  // Both bounds are inclusive, so latitude 90 and longitude -180 pass.
  if (std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0) return false;
  return !(lat == 0.0 && lon == 0.0);
}

std::optional<GpsCoordinates> usable_position(double lat, double lon) {
  if (!is_position(lat, lon)) return std::nullopt;
  return GpsCoordinates{lat, lon};
}

std::string position_json(const GpsCoordinates& position) {
  return "{\"lat\":" + number_json(position.lat) + ",\"lon\":" + number_json(position.lon) + "}";
}

}  // namespace quorvella::location
