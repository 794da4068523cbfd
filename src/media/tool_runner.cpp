/*
 * Runs an external tool under a slot lease and a time limit. The program comes from the sidecar
 * folder when it holds a regular file of that name, else from a bare name searched on PATH. Each
 * process outcome, and any thrown exception, becomes either the tool's output or a failure text
 * naming the tool.
 */
#include "media/tool_runner.h"

#include <exception>
#include <system_error>
#include <type_traits>
#include <variant>

#include "core/text.h"
#include "media/process_runner.h"

namespace quorvella::media {

std::optional<std::filesystem::path> find_sidecar_tool(const ToolSettings& settings, std::string_view tool) {
  // An empty sidecar folder means always using PATH.
  if (settings.sidecar_folder.empty()) return std::nullopt;
  auto candidate = settings.sidecar_folder / std::filesystem::path(tool);
  std::error_code error;
  // A missing entry, a folder or an error gives none, so the caller falls back to the bare name.
  if (!std::filesystem::is_regular_file(candidate, error)) return std::nullopt;
  return candidate;
}

core::Outcome<ToolSlots::Lease> wait_for_tool_slot(const ToolSettings& settings, std::string_view tool,
                                                   ToolRunKind kind) {
  auto lease = settings.slots->acquire(kind, std::string(tool));
  // A refused slot reads like a failed task, for example "ffmpeg task failed: {the error}".
  if (!lease) return core::Failure{std::string(tool) + " task failed: " + lease.error()};
  return lease;
}

core::Outcome<ToolOutput> run_tool(const ToolSettings& settings, const ToolSlots::Lease& lease,
                                   std::string_view tool, const std::vector<std::string>& args,
                                   std::uint64_t limit_seconds) {
  const std::string name(tool);
  try {
    ProcessDescription description;
    const auto sidecar = find_sidecar_tool(settings, tool);
    description.program = sidecar ? sidecar->string() : name;
    description.args = args;

    // The lease's stop signal is passed so that raising it kills the tool's process group and ends
    // the wait.
    auto outcome = wait_with_deadline(description, limit_seconds, &lease.stop_signal());
    return std::visit(
        [&](auto& result) -> core::Outcome<ToolOutput> {
          using Result = std::decay_t<decltype(result)>;
          if constexpr (std::is_same_v<Result, ToolOutput>) {
            return std::move(result);
          } else if constexpr (std::is_same_v<Result, TimedOut>) {
            // With a limit of 60: "ffprobe didn't finish within 60 seconds and was stopped."
            return core::Failure{name + " didn't finish within " + std::to_string(limit_seconds) +
                                 " seconds and was stopped."};
          } else if constexpr (std::is_same_v<Result, Stopped>) {
            // The reason has been set before the signal counts as raised.
            return core::Failure{name + " task failed: " + lease.stop_signal().reason()};
          } else if constexpr (std::is_same_v<Result, SystemError>) {
            // A system error here is most often a program that couldn't be found or started.
            return core::Failure{"Couldn't run " + name +
                                 " (is it installed and on your PATH?): " + result.text};
          } else {
            // The remaining alternative is JobFailed, whose text already explains itself.
            return core::Failure{name + " task failed: " + result.text};
          }
        },
        outcome);
  } catch (const std::exception& error) {
    // Exceptions such as a failed allocation become failures instead of escaping.
    return core::Failure{name + " task failed: " + error.what()};
  }
}

core::Outcome<ToolOutput> run_tool(const ToolSettings& settings, std::string_view tool,
                                   const std::vector<std::string>& args, std::uint64_t limit_seconds,
                                   ToolRunKind kind) {
  try {
    // Held until the tool has been reaped; the time limit starts only once the turn has come.
    auto lease = wait_for_tool_slot(settings, tool, kind);
    if (!lease) return lease.failure();
    return run_tool(settings, lease.value(), tool, args, limit_seconds);
  } catch (const std::exception& error) {
    // Covers exceptions from waiting for the slot itself.
    return core::Failure{std::string(tool) + " task failed: " + error.what()};
  }
}

// Invalid UTF-8 bytes become U+FFFD so that the text can be parsed or sent on.
std::string stdout_text(const ToolOutput& output) { return core::utf8_lossy(output.stdout); }

// Only the last stderr_text_limit characters are kept, after trimming white space.
std::string stderr_text(const ToolOutput& output) {
  // A failed tool says what went wrong last, after its banner and progress lines.
  return core::readable_end(core::trim_white_space(core::utf8_lossy(output.stderr)), stderr_text_limit);
}

}  // namespace quorvella::media
