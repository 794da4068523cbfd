#pragma once

#include <string>

namespace quorvella::location {

// Identifies the application to the geocoding service, whose usage policy asks for it.
inline constexpr const char* geocoding_user_agent =
    "Quorvella/1.0.0 (desktop app; https://github.com/quorvella/quorvella)";

// The reverse lookup's address under `base_url`, the numbers in plain positional digits.
std::string reverse_geocode_url(const std::string& base_url, double lat, double lon);

}  // namespace quorvella::location
