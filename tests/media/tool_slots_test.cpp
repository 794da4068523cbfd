#include "media/tool_slots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/eventually.h"

namespace quorvella::media {
namespace {

using namespace std::chrono_literals;
using Lease = ToolSlots::Lease;
using test_support::eventually;

std::string tool_for(ToolRunKind kind) { return kind == ToolRunKind::frame_sampling ? "ffmpeg" : "ffprobe"; }

// An acquire made on a thread of its own; its lease is kept until the test lets it go.
class Caller {
 public:
  Caller(ToolSlots& slots, ToolRunKind kind)
      : answer_(
            std::async(std::launch::async, [&slots, kind] { return slots.acquire(kind, tool_for(kind)); })) {}

  bool answered() const { return answer_.wait_for(0ms) == std::future_status::ready; }
  // Waits for the answer: true when it is a lease.
  bool admitted() {
    take();
    return lease_.has_value();
  }
  std::string refusal() {
    take();
    return refusal_;
  }
  const Lease& lease() {
    take();
    return lease_.value();
  }
  void release() {
    take();
    lease_.reset();
  }

 private:
  void take() {
    if (taken_) return;
    taken_ = true;
    auto outcome = answer_.get();
    if (outcome) {
      lease_.emplace(std::move(outcome).value());
    } else {
      refusal_ = outcome.error();
    }
  }

  std::future<core::Outcome<Lease>> answer_;
  bool taken_ = false;
  std::optional<Lease> lease_;
  std::string refusal_;
};

// Waits until `callers` are in line, or `watched` was answered instead: it was not held back.
bool held_back_in_line(const ToolSlots& slots, std::size_t callers, const Caller& watched) {
  return eventually([&] { return slots.waiting_callers() == callers || watched.answered(); }) &&
         !watched.answered();
}

TEST(ToolSlotsBound, FollowsTheCoresWithinLimits) {
  const std::pair<unsigned, std::size_t> cases[] = {{0, 4}, {1, 2}, {2, 2}, {8, 8}, {16, 16}, {64, 16}};
  for (const auto& [cores, slots] : cases) EXPECT_EQ(ToolSlots::bound_for_cores(cores), slots) << cores;
}

// However many samplings are asked for, the short runs the page waits on still find room.
TEST(ToolSlotsSharing, SamplingNeverTakesTheSlotsShortRunsNeed) {
  for (std::size_t total : {2u, 3u, 4u, 8u}) {
    SCOPED_TRACE(total);
    ToolSlots slots(total);
    const std::size_t weight = slots.weight(ToolRunKind::frame_sampling);
    std::vector<std::unique_ptr<Caller>> samplings;
    for (std::size_t i = 0; i < total; ++i)
      samplings.push_back(std::make_unique<Caller>(slots, ToolRunKind::frame_sampling));
    // Every sampling has come: admitted, or in line.
    ASSERT_TRUE(eventually([&] { return slots.slots_in_use() / weight + slots.waiting_callers() == total; }));
    const std::size_t sampling_weight = slots.slots_in_use();
    const std::size_t samplings_waiting = slots.waiting_callers();
    EXPECT_GE(sampling_weight, 1u);
    EXPECT_LE(sampling_weight, total / 2);

    std::vector<std::unique_ptr<Caller>> shorts;
    for (std::size_t i = 0; i < total - sampling_weight; ++i)
      shorts.push_back(std::make_unique<Caller>(slots, ToolRunKind::short_run));
    for (auto& short_run : shorts) EXPECT_TRUE(short_run->admitted());
    Caller one_more(slots, ToolRunKind::short_run);
    EXPECT_TRUE(held_back_in_line(slots, samplings_waiting + 1, one_more)) << "the bound was passed";

    shorts.front()->release();
    EXPECT_TRUE(one_more.admitted());
    slots.close();  // refuses the samplings still waiting
  }
}

TEST(ToolSlotsOrder, CallersStartInTheOrderTheyCame) {
  ToolSlots slots(1);
  Caller holder(slots, ToolRunKind::short_run);
  ASSERT_TRUE(holder.admitted());

  std::mutex mutex;
  std::vector<int> started;
  std::vector<std::future<void>> callers;
  for (int arrival = 0; arrival < 6; ++arrival) {
    callers.push_back(std::async(std::launch::async, [&, arrival] {
      auto lease = slots.acquire(ToolRunKind::short_run, "ffprobe");
      ASSERT_TRUE(lease) << lease.error();
      std::lock_guard lock(mutex);
      started.push_back(arrival);
    }));
    // Each is in line before the next comes.
    ASSERT_TRUE(eventually([&] { return slots.waiting_callers() == static_cast<std::size_t>(arrival) + 1; }));
  }
  holder.release();
  for (auto& caller : callers) caller.get();
  EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// A sampling run that only lacks room keeps its place: short runs that come later don't slip past it
// into each slot that frees.
TEST(ToolSlotsOrder, SamplingWaitingForRoomIsNotOvertaken) {
  ToolSlots slots(4);
  ASSERT_EQ(slots.weight(ToolRunKind::frame_sampling), 2u);
  std::vector<std::unique_ptr<Caller>> shorts;
  for (int i = 0; i < 3; ++i) {
    shorts.push_back(std::make_unique<Caller>(slots, ToolRunKind::short_run));
    ASSERT_TRUE(shorts.back()->admitted());
  }
  Caller sampling(slots, ToolRunKind::frame_sampling);
  EXPECT_TRUE(held_back_in_line(slots, 1, sampling));
  Caller later(slots, ToolRunKind::short_run);
  EXPECT_TRUE(held_back_in_line(slots, 2, later)) << "a later short run took the room the sampling waits for";

  shorts[0]->release();
  EXPECT_TRUE(sampling.admitted());
  EXPECT_TRUE(held_back_in_line(slots, 1, later));
  shorts[1]->release();
  EXPECT_TRUE(later.admitted());
}

// A sampling run held back by its own share stands aside for the short runs behind it.
TEST(ToolSlotsOrder, SamplingOverItsShareDoesNotHoldUpShortRuns) {
  ToolSlots slots(4);
  Caller first_sampling(slots, ToolRunKind::frame_sampling);
  ASSERT_TRUE(first_sampling.admitted());
  Caller second_sampling(slots, ToolRunKind::frame_sampling);
  EXPECT_TRUE(held_back_in_line(slots, 1, second_sampling));
  Caller thumbnail(slots, ToolRunKind::short_run);
  Caller probe(slots, ToolRunKind::short_run);
  EXPECT_TRUE(thumbnail.admitted());
  EXPECT_TRUE(probe.admitted());

  first_sampling.release();
  EXPECT_TRUE(second_sampling.admitted());
}

// What a page that goes away leaves: its callers in line are dropped, its runs told to stop, and the
// next page's callers are served as the slots come back.
TEST(ToolSlotsStopping, DropsTheWaitingStopsTheRunningAndServesLaterCallers) {
  ToolSlots slots(1);
  Caller running(slots, ToolRunKind::frame_sampling);
  ASSERT_TRUE(running.admitted());
  Caller waiting(slots, ToolRunKind::short_run);
  ASSERT_TRUE(held_back_in_line(slots, 1, waiting));

  slots.stop_all("the page that asked for it has gone");
  EXPECT_EQ(waiting.refusal(), "the page that asked for it has gone");
  ASSERT_TRUE(running.lease().stop_signal().raised());
  EXPECT_EQ(running.lease().stop_signal().reason(), "the page that asked for it has gone");

  Caller next_page(slots, ToolRunKind::short_run);
  EXPECT_TRUE(held_back_in_line(slots, 1, next_page)) << "admitted before the stopped run gave its slot back";
  running.release();
  ASSERT_TRUE(next_page.admitted());
  EXPECT_FALSE(next_page.lease().stop_signal().raised());
}

TEST(ToolSlotsClosing, WaitingAndLaterCallersAreRefusedRunningOnesAreStopped) {
  ToolSlots slots(2);
  Caller running(slots, ToolRunKind::short_run);
  Caller also_running(slots, ToolRunKind::frame_sampling);
  ASSERT_TRUE(running.admitted());
  ASSERT_TRUE(also_running.admitted());
  Caller waiting(slots, ToolRunKind::short_run);
  Caller waiting_sampling(slots, ToolRunKind::frame_sampling);
  ASSERT_TRUE(eventually([&] { return slots.waiting_callers() == 2; }));

  slots.close();
  EXPECT_EQ(waiting.refusal(), "the app is closing");
  EXPECT_EQ(waiting_sampling.refusal(), "the app is closing");
  Caller after(slots, ToolRunKind::short_run);
  EXPECT_EQ(after.refusal(), "the app is closing");
  for (Caller* held : {&running, &also_running}) {
    ASSERT_TRUE(held->lease().stop_signal().raised());
    EXPECT_EQ(held->lease().stop_signal().reason(), "the app is closing");
  }

  // The process waits for every stopped run to give its slots back, and for a bounded time only: a run
  // still held then is named.
  EXPECT_EQ(slots.wait_until_idle(1ms), (std::vector<std::string>{"ffmpeg", "ffprobe"}));
  auto idle = std::async(std::launch::async, [&] {
    const auto still_running = slots.wait_until_idle(1min);
    return std::make_pair(still_running, slots.slots_in_use());
  });
  running.release();
  also_running.release();
  EXPECT_EQ(idle.get(), std::make_pair(std::vector<std::string>{}, std::size_t{0}));
}

}  // namespace
}  // namespace quorvella::media
