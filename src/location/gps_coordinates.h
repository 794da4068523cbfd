#pragma once

#include <optional>
#include <string>

namespace quorvella::location {

// A clip's position in decimal degrees: latitude positive north, longitude positive east.
struct GpsCoordinates {
  double lat = 0;
  double lon = 0;
};

// True when the pair is a usable position: both finite, within the globe's bounds (inclusive),
// and not the (0, 0) that cameras write when they have no fix.
bool is_position(double lat, double lon);

// The pair as a position when is_position holds.
std::optional<GpsCoordinates> usable_position(double lat, double lon);

// {"lat":...,"lon":...}, lat first.
std::string position_json(const GpsCoordinates& position);

}  // namespace quorvella::location
