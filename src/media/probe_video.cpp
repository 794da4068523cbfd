/*
 * Reports a video's duration and frame size. It checks the path, runs ffprobe under a 60-second
 * limit and parses its JSON report. It answers with compact JSON, or with the failure text of
 * whichever step failed.
 */
#include "core/command_result.h"
#include "media/commands.h"
#include "media/ffprobe_report.h"
#include "media/path_checks.h"
#include "media/tool_runner.h"

namespace quorvella::media {

namespace {
constexpr std::uint64_t probe_limit_seconds = 60;
}  // namespace

core::CommandResult probe_video(const ToolSettings& tools, const std::string& path) {
  if (auto checked = check_video_path(path); !checked) return checked.failure();

  // The "file:" prefix makes ffprobe read the path as a local file.
  const std::vector<std::string> args{
      "-v", "error", "-show_entries", "format=duration:stream=width,height", "-of", "json", "file:" + path,
  };
  auto run = run_tool(tools, "ffprobe", args, probe_limit_seconds);
  if (!run) return run.failure();
  if (!run.value().success) return core::Failure{stderr_text(run.value())};

  auto report = parse_ffprobe_output(stdout_text(run.value()));
  if (!report) return report.failure();
  return core::JsonText{probe_result_json(report.value())};
}

}  // namespace quorvella::media
