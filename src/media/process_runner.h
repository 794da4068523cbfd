#pragma once

// The blocking process layer under run_tool: start a program in a process group of its own with piped
// output, drain both pipes while waiting for its exit, and when the deadline passes first (also while
// its output is still open after it exited) or the run is told to stop, kill its whole group and reap it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "media/stop_signal.h"
#include "media/tool_runner.h"

namespace quorvella::media {

struct ProcessDescription {
  std::string program;  // a path, or a bare name searched on PATH
  std::vector<std::string> args;
};

struct TimedOut {};

// Starting the process, or asking whether it has exited, failed; the system's own text.
struct SystemError {
  std::string text;
};

// The run could not be carried out for a reason of the host's own (no thread, a limit too large, ...).
struct JobFailed {
  std::string text;
};

// The stop signal was raised: the tool was never started, or was killed and reaped.
struct Stopped {};

using ProcessOutcome = std::variant<ToolOutput, TimedOut, SystemError, JobFailed, Stopped>;

// What is kept of a tool's output. Standard output is the tool's product (a thumbnail image is the
// largest, a few megabytes at most): past its cap the tool is stopped and the run fails. Standard error
// is only ever read as a message: past its cap the tool goes on, and the last bytes are kept, where a
// tool says what went wrong.
constexpr std::size_t stdout_cap_bytes = std::size_t{64} << 20;
constexpr std::size_t stderr_cap_bytes = std::size_t{8} << 20;

// How many characters of standard error a failure message keeps, counted from its end: ffmpeg's banner
// and stream listing come before its error and take two to a few thousand.
constexpr std::size_t stderr_text_limit = 8000;

ProcessOutcome wait_with_deadline(const ProcessDescription& description, std::uint64_t limit_seconds,
                                  const StopSignal* stop = nullptr);

}  // namespace quorvella::media
