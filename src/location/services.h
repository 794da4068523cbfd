#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "net/http_settings.h"

namespace quorvella::location {

// The reverse-geocoding service and the install-owned resource folder; fixed at start-up.
struct LocationServices {
  std::string nominatim_base_url;  // e.g. "https://nominatim.openstreetmap.org"
  net::HttpSettings http;
  std::chrono::milliseconds geocode_limit{30'000};
  std::filesystem::path resource_folder;  // holds exiftool-config/quorvella.config when installed
};

}  // namespace quorvella::location
