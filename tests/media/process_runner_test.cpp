/*
 * Tests the process runner's deadline and output caps with shell scripts written into a scratch
 * folder. `run` calls wait_with_deadline directly with no arguments. Later tests go through
 * run_tool with the folder as both settings, so a script named ffmpeg there is the tool started.
 * Scripts that start a background child write its pid to child.pid, so the test can check the
 * child was stopped and then kill it itself.
 */
#include "media/process_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>

#include "media_fixture.h"
#include "support/eventually.h"

namespace quorvella::media {
namespace {

using namespace std::chrono_literals;
using test_support::eventually;
using testing::ScratchFolder;
using testing::shell_quoted;
using testing::write_script;
using Clock = std::chrono::steady_clock;

class ProcessRunnerTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  ToolSettings settings{folder.path(), folder.path()};

  ProcessOutcome run(const std::string& body, std::uint64_t limit_seconds) {
    const auto tool = write_script(folder / "tool", body);
    return wait_with_deadline(ProcessDescription{tool.string(), {}}, limit_seconds);
  }
  std::string pid_file() const { return shell_quoted((folder / "child.pid").string()); }
};

// What a tool starts runs in its group, and the limit also covers the wait for its output to close.
TEST_F(ProcessRunnerTest, TheLimitStopsTheToolAndEverythingItStarted) {
  struct Case {
    const char* what;
    std::string body;
  };
  // Each script backgrounds a 20-second sleep, and every case must still end at the one-second
  // limit as TimedOut. The child's stdout is still the run's pipe in the first two cases and
  // redirected away in the third.
  const Case cases[] = {
      {"a tool that exits while its child holds the output open",
       "sleep 20 &\necho $! > " + pid_file() + "\nexit 0"},
      {"a tool still running beside its child", "sleep 20 &\necho $! > " + pid_file() + "\nexec sleep 20"},
      {"a child that closed its output",
       "sleep 20 >/dev/null 2>&1 &\necho $! > " + pid_file() + "\nexec sleep 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto started = Clock::now();
    const ProcessOutcome outcome = run(c.body, 1);
    const auto elapsed = Clock::now() - started;
    EXPECT_TRUE(std::holds_alternative<TimedOut>(outcome));
    // The upper bound sits far below the 20-second sleeps, so finishing in time shows the limit
    // acted.
    EXPECT_GE(elapsed, 1s);
    EXPECT_LT(elapsed, 10s) << "stopped at the tool's own end, not at its limit";
    const pid_t child = std::stoi(testing::read_file(folder / "child.pid"));
    EXPECT_TRUE(eventually([&] { return !testing::is_running(child); }))
        << "the tool's child " << child << " still runs";
    ::kill(child, SIGKILL);
  }
}

TEST_F(ProcessRunnerTest, AChildLeftRunningWithoutTheOutputDoesNotHoldTheRun) {
  // The background sleep has dropped the pipe, so the run ends when the script does and returns
  // "done\n" well within its ten seconds.
  const ProcessOutcome outcome =
      run("sleep 20 >/dev/null 2>&1 &\necho $! > " + pid_file() + "\necho done", 10);
  ASSERT_TRUE(std::holds_alternative<ToolOutput>(outcome));
  EXPECT_EQ(std::get<ToolOutput>(outcome).stdout, "done\n");
  ::kill(std::stoi(testing::read_file(folder / "child.pid")), SIGKILL);
}

TEST_F(ProcessRunnerTest, EndlessErrorOutputKeepsItsLastPartAndTheToolGoesOn) {
  // About 40 MB of stderr, then a final line and exit 1.
  write_script(folder / "ffmpeg",
               "head -c 40000000 /dev/zero | tr '\\0' e >&2\nprintf '\\nInvalid data found\\n' >&2\nexit 1");
  auto run = run_tool(settings, "ffmpeg", {}, 60);
  ASSERT_TRUE(run.ok()) << run.error();
  const ToolOutput& output = run.value();
  EXPECT_FALSE(output.success);
  // Only the last stderr_cap_bytes are kept, and the run still waits for the tool's own exit.
  EXPECT_EQ(output.stderr.size(), stderr_cap_bytes);
  EXPECT_TRUE(output.stderr.ends_with("e\nInvalid data found\n"));

  const std::string message = stderr_text(output);
  EXPECT_TRUE(message.starts_with("(cut) \u2026eee")) << message.substr(0, 40);
  EXPECT_TRUE(message.ends_with("eee\nInvalid data found"));
  // Size works out as the "(cut) …" marker plus stderr_text_limit characters of the tail.
  EXPECT_EQ(message.size(), std::string("(cut) \u2026").size() + stderr_text_limit);
}

TEST_F(ProcessRunnerTest, OutputPastItsCapStopsTheTool) {
  // yes writes without end, so only the cap can stop it; the 30-second bound shows it was stopped
  // by size, not the 60-second limit.
  write_script(folder / "ffmpeg", "exec yes quorvella");
  const auto started = Clock::now();
  auto run = run_tool(settings, "ffmpeg", {}, 60);
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error(),
            "ffmpeg task failed: it wrote more than 64 MiB to its standard output and was stopped");
  EXPECT_LT(Clock::now() - started, 30s);
}

TEST_F(ProcessRunnerTest, OutputOfExactlyItsCapIsKeptWhole) {
  // Exactly stdout_cap_bytes is kept whole: the cap stops a tool only when it writes more than
  // that.
  write_script(folder / "ffmpeg", "head -c " + std::to_string(stdout_cap_bytes) + " /dev/zero");
  auto run = run_tool(settings, "ffmpeg", {}, 60);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.value().stdout.size(), stdout_cap_bytes);
}

}  // namespace
}  // namespace quorvella::media
