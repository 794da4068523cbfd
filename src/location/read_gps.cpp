/*
 * Reports a clip's GPS position as JSON, asking exiftool first and falling back to a telemetry
 * text file beside the clip. An exiftool failure is returned only when the telemetry file also
 * yields nothing. When neither source has a position and exiftool ran without error, the reply is
 * null.
 */
#include <optional>
#include <string>

#include "location/commands.h"
#include "location/exiftool_arguments.h"
#include "location/exiftool_gps.h"
#include "location/srt_gps.h"
#include "media/path_checks.h"
#include "media/tool_runner.h"

namespace quorvella::location {

namespace {

constexpr std::uint64_t exiftool_limit_seconds = 90;

core::Outcome<std::optional<GpsCoordinates>> exiftool_position(const LocationServices& services,
                                                               const media::ToolSettings& tools,
                                                               const std::string& path) {
  const auto run =
      media::run_tool(tools, "exiftool", exiftool_gps_arguments(exiftool_config_path(services), path),
                      exiftool_limit_seconds);
  if (!run) return run.failure();
  // A run that ended unsuccessfully is reported with its standard error as the message.
  if (!run.value().success) return core::Failure{media::stderr_text(run.value())};
  return parse_exiftool_gps(media::stdout_text(run.value()));
}

}  // namespace

core::CommandResult read_gps(const LocationServices& services, const media::ToolSettings& tools,
                             const std::string& path) {
  const auto clip = media::check_video_path(path);
  if (!clip) return clip.failure();

  const auto from_exiftool = exiftool_position(services, tools, path);
  if (from_exiftool && from_exiftool.value()) return core::JsonText{position_json(*from_exiftool.value())};

  // Tried even after an exiftool failure, so a clip exiftool can't read may still get a position
  // from its telemetry file.
  if (const auto from_srt = read_srt_gps(clip.value())) return core::JsonText{position_json(*from_srt)};
  if (!from_exiftool) return from_exiftool.failure();
  return core::null_reply();
}

}  // namespace quorvella::location
