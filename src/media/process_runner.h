#pragma once

// The blocking process layer under run_tool: start a program with piped output, drain both pipes on their
// own threads, wait for its exit until a deadline, kill and reap it when the deadline passes.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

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

using ProcessOutcome = std::variant<ToolOutput, TimedOut, SystemError, JobFailed>;

ProcessOutcome wait_with_deadline(const ProcessDescription& description, std::uint64_t limit_seconds);

}  // namespace quorvella::media
