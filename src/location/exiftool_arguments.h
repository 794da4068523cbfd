#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "location/services.h"

namespace quorvella::location {

// The packaged ExifTool configuration in the install-owned resource folder, when it is there.
// ExifTool runs this file as Perl, so it is never looked for anywhere the user can write.
std::optional<std::filesystem::path> exiftool_config_path(const LocationServices& services);

// ExifTool's arguments for reading the GPS tags of `clip`, embedded documents included.
std::vector<std::string> exiftool_gps_arguments(const std::optional<std::filesystem::path>& config,
                                                const std::string& clip);

}  // namespace quorvella::location
