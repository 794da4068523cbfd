// Many calls at once through the command dispatch, with stand-in tools that record how many copies of
// themselves run at the same moment.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lib/dispatch.h"
#include "lib/task_runner.h"
#include "support/eventually.h"
#include "support/https_stub.h"
#include "support/memory_key_store.h"
#include "support/scratch_folder.h"

namespace quorvella::host {
namespace {

using namespace std::chrono_literals;
using test_support::eventually;

// One call's answers: the first one, and how many came in all.
struct CallRecord {
  std::promise<std::pair<bool, std::string>> first;
  std::atomic<int> answers{0};
};

struct Call {
  std::shared_ptr<CallRecord> record = std::make_shared<CallRecord>();
  std::shared_future<std::pair<bool, std::string>> answer = record->first.get_future().share();

  bool answered_within(std::chrono::milliseconds wait) const {
    return answer.wait_for(wait) == std::future_status::ready;
  }
};

// Every tool writes "<short runs> <sampling runs>" as it sees them running when it starts, then sleeps.
// The files are made, counted and removed under a lock, so each count is of one moment; a tool that was
// killed leaves its file, so only the files of living tools count. Each tool also leaves its process id in
// "started". Once a file "write-frames" exists, a sampling run first writes one frame, as ffmpeg would.
std::string stand_in_tool(const std::filesystem::path& running, const std::string& short_sleep,
                          const std::string& sampling_sleep) {
  const std::string folder = "'" + running.string() + "'";
  return "#!/bin/sh\n"
         "kind=short; pause=" +
         short_sleep +
         "\n"
         "for a in \"$@\"; do case \"$a\" in fps=*) kind=sampling; pause=" +
         sampling_sleep +
         ";; esac; last=$a; done\n"
         "[ $kind = sampling ] && [ -e " +
         folder +
         "/../write-frames ] && : > \"${last%/*}/frame_001.jpg\"\n"
         "count() { n=0; for f in " +
         folder +
         "/$1.*; do\n"
         "  [ -e \"$f\" ] && kill -0 \"${f##*.}\" 2>/dev/null && n=$((n + 1)); done; echo $n; }\n"
         "exec 9>" +
         folder +
         "/../lock\n"
         "flock 9; touch " +
         folder + "/$kind.$$ " + folder +
         "/../started/$$\n"
         "echo \"$(count short) $(count sampling)\" >> " +
         folder +
         "/../seen\n"
         "flock -u 9; sleep $pause\n"
         "flock 9; rm -f " +
         folder + "/$kind.$$\n";
}

class BusyTools : public ::testing::Test {
 protected:
  test_support::ScratchFolder scratch;
  std::filesystem::path clip = scratch.write("clip.mp4", "stand-in clip");
  std::shared_ptr<test_support::MemoryKeyStore> keys = std::make_shared<test_support::MemoryKeyStore>();
  std::shared_ptr<CommandContext> context = [this] {
    auto made = std::make_shared<CommandContext>();
    made->tools.sidecar_folder = scratch / "tools";
    made->tools.temp_folder = scratch / "temp";
    made->vision.keys = keys;
    made->tasks = std::make_shared<TaskRunner>();
    return made;
  }();

  void use_tools(std::size_t slots, const std::string& short_sleep, const std::string& sampling_sleep) {
    context->tools.slots = std::make_shared<media::ToolSlots>(slots);
    std::filesystem::create_directories(scratch / "running");
    std::filesystem::create_directories(scratch / "started");
    std::filesystem::create_directories(scratch / "temp");
    for (const char* tool : {"ffprobe", "ffmpeg", "exiftool"}) {
      const auto path = scratch.write(std::string("tools/") + tool,
                                      stand_in_tool(scratch / "running", short_sleep, sampling_sleep));
      ::chmod(path.c_str(), 0755);
    }
  }

  Call call(const std::string& name, const nlohmann::json& arguments) {
    Call made;
    ReplyHandle reply([record = made.record](bool success, std::string value) {
      if (record->answers.fetch_add(1) == 0) record->first.set_value({success, std::move(value)});
    });
    EXPECT_TRUE(dispatch_command(context, name, core::json::parse_document(arguments.dump()).value(),
                                 std::move(reply)));
    return made;
  }

  Call thumbnail() {
    return call("video_thumbnail", {{"path", clip.string()}, {"atSec", 1}, {"width", 160}});
  }
  Call sampling() { return call("extract_frames", {{"path", clip.string()}, {"sampleSeconds", 5}}); }

  // The process ids of every tool started so far.
  std::vector<pid_t> tool_pids() const {
    std::vector<pid_t> pids;
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "started"))
      pids.push_back(std::stoi(entry.path().filename().string()));
    return pids;
  }

  std::size_t frame_folders() const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "temp"))
      count += entry.path().filename().string().starts_with("quorvella-frames-");
    return count;
  }

  // Each line the tools wrote: short runs and sampling runs seen running.
  std::vector<std::pair<int, int>> seen() const {
    std::vector<std::pair<int, int>> lines;
    std::ifstream in(scratch / "seen");
    for (int shorts = 0, samplings = 0; in >> shorts >> samplings;) lines.emplace_back(shorts, samplings);
    return lines;
  }
};

// Once no reply handle holds a call's record any more, nothing can answer it again.
void expect_no_further_answer(const std::vector<Call>& calls) {
  for (const auto& made : calls) ASSERT_TRUE(eventually([&] { return made.record.use_count() == 1; }));
  for (const auto& made : calls) EXPECT_EQ(made.record->answers.load(), 1);
}

void expect_answered_once(const std::vector<Call>& calls) {
  for (const auto& made : calls) {
    ASSERT_TRUE(made.answered_within(60s));
    EXPECT_EQ(made.answer.get().second.find("didn't finish within"), std::string::npos)
        << made.answer.get().second;
  }
  expect_no_further_answer(calls);
}

TEST_F(BusyTools, BurstOfEveryToolKindStaysWithinTheBound) {
  use_tools(4, "0.2", "0.6");
  std::vector<Call> calls;
  for (int round = 0; round < 12; ++round) {
    calls.push_back(call("probe_video", {{"path", clip.string()}}));
    calls.push_back(thumbnail());
    calls.push_back(call("read_gps", {{"path", clip.string()}}));
    if (round % 3 == 0) calls.push_back(sampling());
  }
  expect_answered_once(calls);

  const auto lines = seen();
  ASSERT_EQ(lines.size(), 40u);
  int most_at_once = 0;
  for (const auto& [shorts, samplings] : lines) {
    // A sampling run counts for two of the four slots and may hold two at most.
    EXPECT_LE(shorts + 2 * samplings, 4) << shorts << " short runs beside " << samplings << " sampling runs";
    EXPECT_LE(samplings, 1);
    most_at_once = std::max(most_at_once, shorts + samplings);
  }
  EXPECT_GE(most_at_once, 3) << "the tools ran one after another";
}

// A quarter of an hour of sampling at the front of the line never stops the thumbnails behind it.
TEST_F(BusyTools, LongSamplingsNeverHoldUpThumbnails) {
  use_tools(2, "0.1", "60");
  std::vector<Call> samplings;
  for (int i = 0; i < 3; ++i) samplings.push_back(sampling());
  // One sampling runs, on the whole share of sampling, and the other two wait behind it.
  ASSERT_TRUE(eventually([&] { return seen().size() == 1 && context->tools.slots->waiting_callers() == 2; }));
  std::vector<Call> thumbnails;
  for (int i = 0; i < 6; ++i) thumbnails.push_back(thumbnail());
  for (const auto& made : thumbnails) ASSERT_TRUE(made.answered_within(30s));
  for (const auto& made : samplings) {
    EXPECT_FALSE(made.answered_within(0ms)) << "the thumbnails waited for a sampling run to end";
  }

  context->tools.slots->close();  // the samplings are answered now
  expect_answered_once(thumbnails);
  expect_answered_once(samplings);
}

TEST_F(BusyTools, ClosingTheWindowAnswersEveryWaitingCallOnce) {
  use_tools(1, "60", "60");
  std::vector<Call> calls;
  for (int i = 0; i < 8; ++i) calls.push_back(i % 2 == 0 ? thumbnail() : sampling());
  ASSERT_TRUE(eventually([&] { return seen().size() == 1 && context->tools.slots->waiting_callers() == 7; }));
  context->tools.slots->close();

  for (const auto& made : calls) {
    ASSERT_TRUE(made.answered_within(60s));
    EXPECT_TRUE(made.answer.get().second.ends_with("task failed: the app is closing"))
        << made.answer.get().second;
  }
  expect_no_further_answer(calls);
  EXPECT_EQ(seen().size(), 1u) << "a tool started after closing";
}

// Ten samplings of a long clip when the window closes: the two running are stopped before the process
// ends, and only they leave a frame folder, with the frame each wrote.
TEST_F(BusyTools, ClosingTheWindowStopsRunningToolsAndLeavesNoFolderOfCallsThatNeverRan) {
  use_tools(8, "60", "60");
  scratch.write("write-frames", "");
  std::vector<Call> samplings;
  for (int i = 0; i < 10; ++i) samplings.push_back(sampling());
  ASSERT_TRUE(eventually([&] { return seen().size() == 2 && context->tools.slots->waiting_callers() == 8; }));

  context->tools.slots->close();
  ASSERT_EQ(context->tools.slots->wait_until_idle(60s), std::vector<std::string>{})
      << "a stopped tool kept its slot";
  for (const pid_t tool : tool_pids()) {
    EXPECT_EQ(::kill(tool, 0), -1) << "tool " << tool << " was not stopped and reaped";
  }
  for (const auto& made : samplings) {
    ASSERT_TRUE(made.answered_within(60s));
    EXPECT_EQ(made.answer.get().second, "ffmpeg task failed: the app is closing");
  }
  EXPECT_EQ(frame_folders(), 2u);
  for (const auto& folder : std::filesystem::directory_iterator(scratch / "temp"))
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "frame_001.jpg")) << folder.path();
}

// A sampling whose turn comes just as its page goes away leaves no frame folder, whether its task wakes
// before the stop (its tool is stopped before it writes a frame) or after it (it starts nothing).
TEST_F(BusyTools, ASamplingStoppedAsItsTurnComesLeavesNoFolder) {
  use_tools(2, "60", "60");
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    auto acquired = context->tools.slots->acquire(media::ToolRunKind::frame_sampling, "ffmpeg");
    ASSERT_TRUE(acquired) << acquired.error();
    std::optional<media::ToolSlots::Lease> held(std::move(acquired).value());
    Call made = sampling();
    ASSERT_TRUE(eventually([&] { return context->tools.slots->waiting_callers() == 1; }));

    held.reset();
    context->tools.slots->stop_all("the page that asked for it has gone");
    ASSERT_TRUE(made.answered_within(60s));
    EXPECT_EQ(made.answer.get().second, "ffmpeg task failed: the page that asked for it has gone");
    EXPECT_EQ(frame_folders(), 0u);
  }
}

// A page that dies takes its calls with it: those waiting start nothing, the running tools are stopped,
// and the page loaded next finds every slot free.
TEST_F(BusyTools, APageThatDiesLeavesTheSlotsToTheNextPage) {
  use_tools(2, "60", "60");
  std::vector<Call> dead_page;
  for (int i = 0; i < 8; ++i) dead_page.push_back(thumbnail());
  ASSERT_TRUE(eventually([&] { return seen().size() == 2 && context->tools.slots->waiting_callers() == 6; }));

  context->tools.slots->stop_all("the page that asked for it has gone");
  for (const auto& made : dead_page) {
    ASSERT_TRUE(made.answered_within(60s));
    EXPECT_TRUE(made.answer.get().second.ends_with("task failed: the page that asked for it has gone"))
        << made.answer.get().second;
  }

  std::vector<Call> next_page;
  for (int i = 0; i < 2; ++i) next_page.push_back(call("probe_video", {{"path", clip.string()}}));
  ASSERT_TRUE(eventually([&] { return seen().size() == 4; })) << "the next page's probes did not start";
  EXPECT_EQ(seen().back(), std::make_pair(2, 0)) << "a tool of the dead page still runs";
  context->tools.slots->close();
  expect_answered_once(next_page);
}

// An analysis request goes out and is answered while every slot is taken and calls wait for one.
TEST_F(BusyTools, AnalysisIsNotHeldBehindTools) {
  use_tools(2, "60", "60");
  test_support::HttpsStub stub;
  stub.reply(test_support::StubReply::with(
      200, nlohmann::json{{"id", "msg_1"},
                          {"model", "claude-haiku-5-5"},
                          {"content",
                           {{{"type", "text"},
                             {"text",
                              "```json\n{\"title\":\"T\",\"description\":\"D.\",\"keywords\":[\"k\"],"
                              "\"confidence\":0.4,\"locationGuess\":null}\n```"}}}},
                          {"usage", {{"input_tokens", 10}}}}
               .dump()));
  context->vision.anthropic_base_url = stub.base_url();
  context->vision.http.trusted_roots_pem = stub.ca_pem();
  keys->secrets["claude"] = "sk-ant-test";
  const auto frame = scratch.write("temp/quorvella-frames-1/frame_000001.jpg", "\xff\xd8 stand-in frame");

  std::vector<Call> thumbnails;
  for (int i = 0; i < 6; ++i) thumbnails.push_back(thumbnail());
  ASSERT_TRUE(eventually([&] { return seen().size() == 2; })) << "the slots are not all busy";

  auto analysis = call("analyze_frames", {{"framePaths", {frame.string()}},
                                          {"provider", "claude-haiku"},
                                          {"targetKeywordCount", 20},
                                          {"preferredKeywords", nlohmann::json::array()},
                                          {"styleNotes", ""}});
  ASSERT_TRUE(analysis.answered_within(60s));
  EXPECT_TRUE(analysis.answer.get().first) << analysis.answer.get().second;
  EXPECT_EQ(stub.requests().size(), 1u);
  EXPECT_FALSE(thumbnails[0].answered_within(0ms)) << "the tools were no longer busy";

  context->tools.slots->close();
  expect_answered_once(thumbnails);
}

}  // namespace
}  // namespace quorvella::host
