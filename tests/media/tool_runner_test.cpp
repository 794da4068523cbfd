/*
 * Covers run_tool end to end: picking the packaged copy in the sidecar folder over the PATH,
 * passing arguments, the time limit, exit status, text decoding of output, and how runs share
 * ToolSlots. ToolRunnerTest points both settings at a fresh sidecar folder, and run_script writes
 * a script as ffprobe and returns what it printed. Slot tests start runs on std::async threads and
 * poll with eventually until the state they need holds. settings.slots is the object the runs use,
 * so stop_all and close on it reach runs already under way.
 */
#include "media/tool_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <sstream>
#include <string>

#include "media_fixture.h"
#include "support/eventually.h"

namespace quorvella::media {
namespace {

using namespace std::chrono_literals;
using test_support::eventually;
using testing::ScratchFolder;
using testing::write_script;
using Clock = std::chrono::steady_clock;

class ToolRunnerTest : public ::testing::Test {
 protected:
  ScratchFolder sidecar;
  ToolSettings settings{sidecar.path(), sidecar.path()};

  ToolOutput run_script(const std::string& body, std::uint64_t limit_seconds = 20) {
    write_script(sidecar / "ffprobe", body);
    auto run = run_tool(settings, "ffprobe", {}, limit_seconds);
    EXPECT_TRUE(run.ok()) << run.error();
    // An empty ToolOutput lets the calling test go on after the failed EXPECT.
    return run.ok() ? run.value() : ToolOutput{};
  }
};

TEST_F(ToolRunnerTest, PackagedCopyBesideTheHostWinsOverThePath) {
  write_script(sidecar / "ffprobe", "echo packaged copy");
  auto run = run_tool(settings, "ffprobe", {"-version"}, 10);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.value().stdout, "packaged copy\n");
  EXPECT_TRUE(run.value().success);
}

// No script is written, so this needs a real ffprobe on the PATH.
TEST_F(ToolRunnerTest, WithoutPackagedCopyTheBareNameIsSearchedOnThePath) {
  auto run = run_tool(settings, "ffprobe", {"-version"}, 30);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_TRUE(run.value().stdout.starts_with("ffprobe version")) << run.value().stdout;
}

TEST_F(ToolRunnerTest, FolderNamedLikeTheToolIsNotTaken) {
  // A directory with the tool's name is not a packaged copy, so the run falls back to the PATH.
  std::filesystem::create_directory(sidecar / "ffprobe");
  EXPECT_FALSE(find_sidecar_tool(settings, "ffprobe").has_value());
  auto run = run_tool(settings, "ffprobe", {"-version"}, 30);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_TRUE(run.value().stdout.starts_with("ffprobe version"));
}

TEST_F(ToolRunnerTest, LinkToAToolCountsAsThePackagedCopy) {
  auto target = write_script(sidecar / "real-exiftool", "echo linked");
  std::filesystem::create_symlink(target, sidecar / "exiftool");
  // The link's own path is returned, not its target's.
  EXPECT_EQ(find_sidecar_tool(settings, "exiftool"), sidecar / "exiftool");
}

TEST_F(ToolRunnerTest, ToolFoundNowhereNamesTheToolAndTheSystemText) {
  auto run = run_tool(settings, "quorvella-no-such-tool", {}, 10);
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(
      run.error(),
      "Couldn't run quorvella-no-such-tool (is it installed and on your PATH?): No such file or directory");
}

TEST_F(ToolRunnerTest, PackagedCopyThatCannotStartNamesTheToolNotThePath) {
  // The packaged file exists but cannot be executed; the error keeps the tool's name and the
  // system text rather than falling back to the PATH.
  testing::write_file(sidecar / "ffmpeg", "not a program");  // not executable
  auto run = run_tool(settings, "ffmpeg", {}, 10);
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error(), "Couldn't run ffmpeg (is it installed and on your PATH?): Permission denied");
}

TEST_F(ToolRunnerTest, EveryArgumentArrivesAsExactlyOneArgument) {
  // Spaces, an empty string, quotes and shell characters must each arrive unchanged as one
  // argument.
  const std::vector<std::string> args{"plain", "two words", "", "it's \"quoted\"", "$HOME;*", "-v"};
  testing::write_recording_tool(sidecar / "ffmpeg", sidecar / "args.txt", "exit 0");
  auto run = run_tool(settings, "ffmpeg", args, 10);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(testing::read_lines(sidecar / "args.txt"), args);
}

TEST_F(ToolRunnerTest, ToolPastItsLimitIsStoppedOnTimeAndReaped) {
  const auto pid_file = sidecar / "pid";
  // exec keeps the shell's pid, so $$ is the very process the limit must stop.
  write_script(sidecar / "ffprobe",
               "echo $$ > " + testing::shell_quoted(pid_file.string()) + "\nexec sleep 30");
  const auto started = Clock::now();
  auto run = run_tool(settings, "ffprobe", {}, 1);
  const auto elapsed = Clock::now() - started;

  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error(), "ffprobe didn't finish within 1 seconds and was stopped.");
  EXPECT_GE(elapsed, 1s);
  EXPECT_LT(elapsed, 10s) << "stopped at the tool's own end, not at its limit";
  const pid_t pid = std::stoi(testing::read_file(pid_file));
  // A zombie would still accept signal 0; a reaped process is gone.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(ToolRunnerTest, FailedExitKeepsOutputAndTrimsTheErrorText) {
  // stdout and the raw stderr are kept after a failed exit; only stderr_text trims the surrounding
  // white space and the \r\n.
  auto output = run_script("printf 'partial' ; printf ' bad input \\r\\n' >&2; exit 1");
  EXPECT_FALSE(output.success);
  EXPECT_EQ(output.stdout, "partial");
  EXPECT_EQ(output.stderr, " bad input \r\n");
  EXPECT_EQ(stderr_text(output), "bad input");
}

TEST_F(ToolRunnerTest, ToolKilledBySignalIsNotASuccess) { EXPECT_FALSE(run_script("kill -9 $$").success); }

TEST_F(ToolRunnerTest, WhiteSpaceOnlyErrorOutputGivesEmptyText) {
  // Error output made only of white space, as the trimming sees it, gives empty text.
  auto output = run_script("printf ' \\n\\t\\342\\200\\203\\r\\n' >&2; exit 2");
  EXPECT_EQ(stderr_text(output), "");
}

TEST_F(ToolRunnerTest, InvalidUtf8IsReplacedAndStandardOutputKeepsItsLineBreak) {
  // Bytes that don't form UTF-8 become U+FFFD. stdout_text keeps the final line break that
  // stderr_text drops.
  auto output = run_script("printf 'caf\\303\\251 \\377 end\\n'; printf 'x\\300y' >&2");
  EXPECT_EQ(stdout_text(output), "caf\u00e9 \uFFFD end\n");
  EXPECT_EQ(stderr_text(output), "x\uFFFDy");
}

TEST_F(ToolRunnerTest, LargeOutputOnBothStreamsDoesNotStall) {
  // Passes only if both pipes are drained while the tool runs; 6 MB on stderr and 3 MB on stdout
  // are written at once.
  auto output = run_script(
      "head -c 6000000 /dev/zero | tr '\\0' e >&2 &\n"
      "head -c 3000000 /dev/zero | tr '\\0' o\nwait");
  EXPECT_TRUE(output.success);
  EXPECT_EQ(output.stderr.size(), 6000000U);
  EXPECT_EQ(output.stdout.size(), 3000000U);
}

TEST_F(ToolRunnerTest, StandardInputIsAtEndAtOnce) {
  // cat ends only at end of input, so success within five seconds shows stdin is at its end from
  // the start.
  auto output = run_script("exec cat", 5);
  EXPECT_TRUE(output.success);
  EXPECT_EQ(output.stdout, "");
}

// An inherited pipe end would keep another run's pipe open for as long as this tool lives.
TEST_F(ToolRunnerTest, ToolStartedDuringAnotherRunInheritsNoneOfItsPipes) {
  write_script(sidecar / "ffmpeg", "exec sleep 30");
  write_script(sidecar / "ffprobe",
               "for fd in /proc/$$/fd/*; do [ \"${fd##*/}\" -gt 2 ] && readlink \"$fd\"; done; exit 0");
  // The script lists its open descriptors above 2. The run made alone is the baseline, so
  // descriptors the test process already has don't count against the check.
  auto alone = run_tool(settings, "ffprobe", {}, 10);  // what it inherits from the test process itself
  ASSERT_TRUE(alone.ok()) << alone.error();

  const auto started = sidecar / "started";
  write_script(sidecar / "ffmpeg", "touch " + testing::shell_quoted(started.string()) + "\nexec sleep 30");
  auto slow = std::async(std::launch::async, [&] { return run_tool(settings, "ffmpeg", {}, 60).ok(); });
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(started); }));
  auto beside = run_tool(settings, "ffprobe", {}, 10);
  ASSERT_TRUE(beside.ok()) << beside.error();
  EXPECT_EQ(beside.value().stdout, alone.value().stdout);
  // Stopping all runs ends the slow ffmpeg, which then reports failure.
  settings.slots->stop_all("the test is over");
  EXPECT_FALSE(slow.get());
}

// The wait for a slot is not the tool's time: a tool that needs one second of its three starts after the
// other run's four seconds and still finishes within its limit.
TEST_F(ToolRunnerTest, TimeLimitCountsFromTheToolsOwnStart) {
  // With a single slot, ffprobe must queue behind ffmpeg. Its three-second limit would be spent
  // inside ffmpeg's four seconds if the wait counted.
  settings.slots = std::make_shared<ToolSlots>(1);
  const auto go = sidecar / "go";
  // The first run's four seconds start only once the second run waits for its slot.
  write_script(sidecar / "ffmpeg",
               "while [ ! -e " + testing::shell_quoted(go.string()) + " ]; do sleep 0.05; done\nsleep 4");
  write_script(sidecar / "ffprobe", "sleep 1; echo done");
  auto holder = std::async(std::launch::async, [&] { return run_tool(settings, "ffmpeg", {}, 60); });
  ASSERT_TRUE(eventually([&] { return settings.slots->slots_in_use() == 1; }));
  const auto asked = Clock::now();
  auto waiting = std::async(std::launch::async, [&] { return run_tool(settings, "ffprobe", {}, 3); });
  ASSERT_TRUE(eventually([&] { return settings.slots->waiting_callers() == 1; }));
  testing::write_file(go, "");

  auto waited = waiting.get();
  ASSERT_TRUE(waited.ok()) << waited.error();
  EXPECT_EQ(waited.value().stdout, "done\n");
  EXPECT_GE(Clock::now() - asked, 4s) << "the second run did not wait for the first";
  EXPECT_TRUE(holder.get().ok());
}

// Closing the window, or a page going away, stops a tool under way with everything it started.
TEST_F(ToolRunnerTest, RunToldToStopIsKilledWithItsGroupAndReaped) {
  // Writing to pids.new and renaming it means the test never reads a half-written file.
  const auto pids = sidecar / "pids";
  write_script(sidecar / "ffmpeg", "sleep 30 &\necho $! $$ > " + testing::shell_quoted(pids.string()) +
                                       ".new\nmv " + testing::shell_quoted(pids.string()) + ".new " +
                                       testing::shell_quoted(pids.string()) + "\nexec sleep 30");
  auto run = std::async(std::launch::async,
                        [&] { return run_tool(settings, "ffmpeg", {}, 60, ToolRunKind::frame_sampling); });
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(pids); }));
  pid_t child = 0;
  pid_t tool = 0;
  std::istringstream(testing::read_file(pids)) >> child >> tool;

  // Closing the slots must kill the running tool, reap it, and stop its background child. After
  // that, wait_until_idle names no run still held.
  settings.slots->close();
  auto stopped = run.get();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "ffmpeg task failed: the app is closing");
  EXPECT_EQ(::kill(tool, 0), -1) << "the tool was not reaped";
  EXPECT_EQ(errno, ESRCH);
  // The tool's own child is no longer ours to reap; it must just not run.
  EXPECT_TRUE(eventually([&] { return !testing::is_running(child); })) << "the tool's child still runs";
  EXPECT_EQ(settings.slots->wait_until_idle(1min), std::vector<std::string>{});
}

// A run whose turn came just before the window closed never starts its tool.
TEST_F(ToolRunnerTest, RunStoppedBeforeItsToolStartsStartsNothing) {
  write_script(sidecar / "ffmpeg", "echo ran > " + testing::shell_quoted((sidecar / "ran").string()));
  // The lease is taken before closing, so run_tool is refused only at the point of starting the
  // tool; the missing "ran" file shows nothing ran.
  auto lease = wait_for_tool_slot(settings, "ffmpeg", ToolRunKind::frame_sampling);
  ASSERT_TRUE(lease.ok()) << lease.error();
  settings.slots->close();
  auto run = run_tool(settings, lease.value(), "ffmpeg", {}, 10);
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error(), "ffmpeg task failed: the app is closing");
  EXPECT_FALSE(std::filesystem::exists(sidecar / "ran"));
}

TEST_F(ToolRunnerTest, RunAskedForAfterClosingNamesTheTool) {
  write_script(sidecar / "exiftool", "echo ran > " + testing::shell_quoted((sidecar / "ran").string()));
  // A run asked for after closing is refused with the tool's name and never starts its script.
  settings.slots->close();
  auto run = run_tool(settings, "exiftool", {}, 10);
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error(), "exiftool task failed: the app is closing");
  EXPECT_FALSE(std::filesystem::exists(sidecar / "ran"));
}

}  // namespace
}  // namespace quorvella::media
