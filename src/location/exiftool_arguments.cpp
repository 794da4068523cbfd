/*
 * Finds the packaged ExifTool configuration and builds the argument list that reads one clip's GPS
 * tags.
 */
#include "location/exiftool_arguments.h"

#include <system_error>

namespace quorvella::location {

std::optional<std::filesystem::path> exiftool_config_path(const LocationServices& services) {
  // An empty folder would otherwise make a path relative to the working directory.
  if (services.resource_folder.empty()) return std::nullopt;
  auto config = services.resource_folder / "exiftool-config" / "quorvella.config";
  std::error_code error;
  // Anything that is not a regular file, or that cannot be checked, counts as absent.
  if (!std::filesystem::is_regular_file(config, error)) return std::nullopt;
  return config;
}

std::vector<std::string> exiftool_gps_arguments(const std::optional<std::filesystem::path>& config,
                                                const std::string& clip) {
  std::vector<std::string> arguments;
  // ExifTool honours -config only as its very first argument.
  if (config) arguments = {"-config", config->string()};
  // -n gives numbers rather than formatted text, -G3 prefixes document groups, -j prints JSON, and
  // "--" makes a clip path that starts with "-" read as a file.
  arguments.insert(arguments.end(), {"-ee", "-n", "-a", "-G3", "-api", "LargeFileSupport=1", "-GPSLatitude",
                                     "-GPSLongitude", "-GPSMeasureMode", "-j", "--", clip});
  return arguments;
}

}  // namespace quorvella::location
