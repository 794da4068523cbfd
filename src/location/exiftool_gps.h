#pragma once

#include <optional>
#include <string_view>

#include "core/outcome.h"
#include "location/gps_coordinates.h"

namespace quorvella::location {

// Picks the position out of the JSON that `exiftool -G3 -n -j` prints for one file: the
// file's own tags (group "Main") first, then embedded documents DocN and their sub-documents
// DocN-M by number. A document whose GPSMeasureMode says it had no 2D/3D fix is passed over.
// Fails only when the text is not JSON or holds no result object; otherwise none when no
// usable position is present.
core::Outcome<std::optional<GpsCoordinates>> parse_exiftool_gps(std::string_view output);

}  // namespace quorvella::location
