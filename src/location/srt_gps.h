#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "location/gps_coordinates.h"

namespace quorvella::location {

// Telemetry files larger than this are not read.
inline constexpr std::uintmax_t srt_size_limit = 32 * 1024 * 1024;

// The telemetry files that may sit beside a clip: its extension replaced by "SRT", then "srt".
std::vector<std::filesystem::path> srt_candidates(const std::filesystem::path& clip);

// The first position found in the clip's telemetry file, or none. Missing, oversized,
// unreadable and non-regular files (FIFOs, devices) are passed over silently.
std::optional<GpsCoordinates> read_srt_gps(const std::filesystem::path& clip);

// The first line of the text that yields a position, read as UTF-8 (invalid bytes replaced).
std::optional<GpsCoordinates> srt_text_position(std::string_view bytes);

// One line: "GPS(lon, lat, ...)" first, then "latitude: ..." with "longitude: ..." (or the
// misspelt "longtitude: ...").
std::optional<GpsCoordinates> srt_line_position(std::string_view line);

// The number after the first case-insensitive occurrence of `key` (a lower-case ASCII word)
// and a colon, blanks allowed around the colon.
std::optional<double> srt_keyed_number(std::string_view line, std::string_view key);

}  // namespace quorvella::location
