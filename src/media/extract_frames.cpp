#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/command_result.h"
#include "core/text.h"
#include "media/commands.h"
#include "media/frame_folder.h"
#include "media/number_text.h"
#include "media/path_checks.h"
#include "media/tool_runner.h"

namespace quorvella::media {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t sampling_limit_seconds = 900;
constexpr int longest_side = 1600;

std::string scale_filter(double sample_seconds) {
  const double interval = std::isnan(sample_seconds) ? 0.5 : std::max(sample_seconds, 0.5);
  const auto side = std::to_string(longest_side);
  // Never enlarged; the longer side at most 1600 pixels, the other one even.
  return "fps=" + plain_decimal(1.0 / interval) + ",scale='if(gte(iw,ih),min(" + side +
         ",iw),-2)':'if(gte(iw,ih),-2,min(" + side + ",ih))'";
}

std::string escaped_percent_signs(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (c == '%') escaped.push_back('%');
    escaped.push_back(c);
  }
  return escaped;
}

void remove_folder(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

void remove_if_empty(const fs::path& folder) {
  std::error_code ignored;
  fs::remove(folder, ignored);  // fails, harmlessly, on a folder that holds anything
}

}  // namespace

core::CommandResult extract_frames(const ToolSettings& tools, const std::string& path,
                                   double sample_seconds) {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return core::Failure{"second time provided was later than self"};
  const auto stamp =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());

  if (auto checked = check_video_path(path); !checked) return checked.failure();

  // The folder is made once the run may start, so a call dropped while it waits leaves nothing behind.
  auto lease = wait_for_tool_slot(tools, "ffmpeg", ToolRunKind::frame_sampling);
  if (!lease) return lease.failure();

  auto folder = create_frame_folder(tools.temp_folder, stamp);
  if (!folder) return core::Failure{"Couldn't create a temp folder for frames: " + folder.error()};
  const auto folder_text = folder.value().string();
  if (core::utf8_lossy(folder_text) != folder_text)
    return core::Failure{"Temp frame path contains invalid characters"};
  // ffmpeg reads every "%" of the output as part of the numbering pattern, the folder's too.
  const auto pattern = escaped_percent_signs(folder_text) + "/" + std::string(frame_file_pattern);

  // Errors only: at its default level ffmpeg's banner and build configuration would bury the cause.
  const std::vector<std::string> args{
      "-v", "error", "-y", "-i", "file:" + path, "-vf", scale_filter(sample_seconds), "-q:v", "3", pattern,
  };
  auto run = run_tool(tools, lease.value(), "ffmpeg", args, sampling_limit_seconds);
  if (!run) {
    // Stopped before ffmpeg wrote a frame, or before it started: no empty folder is left behind. Frames
    // written before a stop stay.
    if (lease.value().stop_signal().raised()) remove_if_empty(folder.value());
    return run.failure();
  }
  if (!run.value().success) {
    remove_folder(folder.value());
    return core::Failure{stderr_text(run.value())};
  }

  auto frames = list_frame_files(folder.value());
  if (!frames) return frames.failure();
  std::sort(frames.value().begin(), frames.value().end());
  if (frames.value().empty()) {
    remove_folder(folder.value());
    return core::Failure{"ffmpeg ran but produced no frames — check the video file."};
  }
  return core::JsonText{nlohmann::json(frames.value()).dump()};
}

}  // namespace quorvella::media
