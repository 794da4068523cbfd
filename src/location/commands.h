/*
 * Declares the location commands: reading a clip's GPS position with the tool settings, and
 * reverse-geocoding a latitude and longitude.
 */
#pragma once

#include <string>

#include "core/command_result.h"
#include "location/services.h"
#include "media/tool_settings.h"

namespace quorvella::location {

core::CommandResult read_gps(const LocationServices& services, const media::ToolSettings& tools,
                             const std::string& path);
core::CommandResult reverse_geocode(const LocationServices& services, double lat, double lon);

}  // namespace quorvella::location
