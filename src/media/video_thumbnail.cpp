/*
 * Makes a JPEG thumbnail of a video frame. It checks the path, asks ffmpeg to seek to the
 * requested time, decode one frame scaled to a bounded width and write it as JPEG to standard
 * output, and waits at most a minute for its turn and run. The bytes come back as a base64 data
 * URL in JSON text; a failed or empty run returns ffmpeg's error text or a fallback message.
 */
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/base64.h"
#include "core/command_result.h"
#include "media/commands.h"
#include "media/number_text.h"
#include "media/path_checks.h"
#include "media/tool_runner.h"

namespace quorvella::media {
namespace {

constexpr std::uint64_t thumbnail_limit_seconds = 60;
constexpr std::uint32_t min_width = 32;
constexpr std::uint32_t max_width = 1920;

}  // namespace

core::CommandResult video_thumbnail(const ToolSettings& tools, const std::string& path, double at_sec,
                                    std::uint32_t width) {
  if (auto checked = check_video_path(path); !checked) return checked.failure();

  // Not a number, negative or negative zero: from the start ("0.000", never "-0.000").
  const double seek = at_sec > 0 ? at_sec : 0.0;
  // The width is clamped to 32..1920 (4000 becomes "scale=1920:-2"); -2 lets ffmpeg pick an even
  // height that keeps the aspect ratio.
  const auto scale = "scale=" + std::to_string(std::clamp(width, min_width, max_width)) + ":-2";
  const std::vector<std::string> args{
      "-v",   "error", "-ss", three_decimals(seek), "-i",      "file:" + path, "-frames:v", "1", "-vf", scale,
      "-q:v", "4",     "-f",  "image2pipe",         "-vcodec", "mjpeg",        "pipe:1",
  };
  auto run = run_tool(tools, "ffmpeg", args, thumbnail_limit_seconds);
  if (!run) return run.failure();

  const auto& output = run.value();
  // A zero exit with no bytes is also a failure, since the caller needs an image.
  if (!output.success || output.stdout.empty()) {
    auto message = stderr_text(output);
    if (message.empty()) message = "ffmpeg produced no thumbnail for this file.";
    return core::Failure{std::move(message)};
  }
  return core::JsonText{nlohmann::json("data:image/jpeg;base64," + core::base64(output.stdout)).dump()};
}

}  // namespace quorvella::media
