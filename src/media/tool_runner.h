#pragma once

// Runs the external video and metadata tools (ffprobe, ffmpeg, exiftool) with a time limit.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"
#include "media/tool_settings.h"

namespace quorvella::media {

// A tool process that ran to its own end.
struct ToolOutput {
  std::string stdout;    // raw bytes, unaltered
  std::string stderr;    // raw bytes, unaltered
  bool success = false;  // exited with code 0
};

// Runs `tool` ("ffprobe", "ffmpeg", "exiftool") with `args` (each one argument, no shell), standard input
// at end of file, both output streams collected (capped). The packaged copy from `find_sidecar_tool` runs if
// there is one, else the bare name is looked up on PATH. Blocks the calling thread while it waits its turn
// for the settings' tool slots, then until the tool ends or `limit_seconds` pass from its start; a tool
// still running then is killed and reaped. Failure texts:
//   "Couldn't run {tool} (is it installed and on your PATH?): {system text}"
//   "{tool} didn't finish within {limit} seconds and was stopped."
//   "{tool} task failed: {reason}"
// A tool that exits with a non-zero code is not a failure here: see ToolOutput::success. A run whose
// slot is dropped while it waits, or that is told to stop, fails with "{tool} task failed: {reason}"; a
// stopped tool is killed with its process group and reaped first.
core::Outcome<ToolOutput> run_tool(const ToolSettings& settings, std::string_view tool,
                                   const std::vector<std::string>& args, std::uint64_t limit_seconds,
                                   ToolRunKind kind = ToolRunKind::short_run);

// The two halves of run_tool, for a caller with work to do once its turn has come: the wait for a turn
// at the tool slots, and the run on the slots held.
core::Outcome<ToolSlots::Lease> wait_for_tool_slot(const ToolSettings& settings, std::string_view tool,
                                                   ToolRunKind kind);
core::Outcome<ToolOutput> run_tool(const ToolSettings& settings, const ToolSlots::Lease& lease,
                                   std::string_view tool, const std::vector<std::string>& args,
                                   std::uint64_t limit_seconds);

// The packaged copy of `tool`: the file of that name in the sidecar folder, if it is a regular file
// (links followed).
std::optional<std::filesystem::path> find_sidecar_tool(const ToolSettings& settings, std::string_view tool);

// Standard output as UTF-8 text (invalid sequences become U+FFFD), untrimmed.
std::string stdout_text(const ToolOutput& output);

// Standard error as UTF-8 text (invalid sequences become U+FFFD), trimmed of white space at both ends. This
// is the whole message of a tool that failed; it may be empty. Long output is cut to its readable end.
std::string stderr_text(const ToolOutput& output);

}  // namespace quorvella::media
