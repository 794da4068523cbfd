#include "media/tool_slots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvella::media {
namespace {

using namespace std::chrono_literals;
using Lease = ToolSlots::Lease;

// An acquire made on a thread of its own; its lease is kept until the test lets it go.
class Caller {
 public:
  Caller(ToolSlots& slots, ToolRunKind kind)
      : answer_(std::async(std::launch::async, [&slots, kind] { return slots.acquire(kind); })) {}

  bool admitted_within(std::chrono::milliseconds wait) {
    if (answer_.wait_for(wait) != std::future_status::ready) return false;
    take();
    return lease_.has_value();
  }
  std::string refusal() {
    take();
    return refusal_;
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

constexpr auto at_once = 500ms;
constexpr auto held_back = 150ms;

TEST(ToolSlotsBound, FollowsTheCoresWithinLimits) {
  const std::pair<unsigned, std::size_t> cases[] = {{0, 4}, {1, 2}, {2, 2}, {8, 8}, {16, 16}, {64, 16}};
  for (const auto& [cores, slots] : cases) EXPECT_EQ(ToolSlots::bound_for_cores(cores), slots) << cores;
}

// However many samplings are asked for, the short runs the page waits on still find room.
TEST(ToolSlotsSharing, SamplingNeverTakesTheSlotsShortRunsNeed) {
  for (std::size_t total : {2u, 3u, 4u, 8u}) {
    SCOPED_TRACE(total);
    ToolSlots slots(total);
    std::vector<std::unique_ptr<Caller>> samplings;
    for (std::size_t i = 0; i < total; ++i)
      samplings.push_back(std::make_unique<Caller>(slots, ToolRunKind::frame_sampling));
    std::size_t sampling_weight = 0;
    for (auto& sampling : samplings) {
      if (sampling->admitted_within(held_back)) sampling_weight += slots.weight(ToolRunKind::frame_sampling);
    }
    EXPECT_GE(sampling_weight, 1u);
    EXPECT_LE(sampling_weight, total / 2);

    std::vector<std::unique_ptr<Caller>> shorts;
    for (std::size_t i = 0; i < total - sampling_weight; ++i)
      shorts.push_back(std::make_unique<Caller>(slots, ToolRunKind::short_run));
    for (auto& short_run : shorts) EXPECT_TRUE(short_run->admitted_within(at_once));
    Caller one_more(slots, ToolRunKind::short_run);
    EXPECT_FALSE(one_more.admitted_within(held_back)) << "the bound was passed";

    shorts.front()->release();
    EXPECT_TRUE(one_more.admitted_within(at_once));
    slots.close();  // refuses the samplings still waiting
  }
}

TEST(ToolSlotsOrder, CallersStartInTheOrderTheyCame) {
  ToolSlots slots(1);
  Caller holder(slots, ToolRunKind::short_run);
  ASSERT_TRUE(holder.admitted_within(at_once));

  std::mutex mutex;
  std::vector<int> started;
  std::vector<std::future<void>> callers;
  for (int arrival = 0; arrival < 6; ++arrival) {
    callers.push_back(std::async(std::launch::async, [&, arrival] {
      auto lease = slots.acquire(ToolRunKind::short_run);
      ASSERT_TRUE(lease) << lease.error();
      std::lock_guard lock(mutex);
      started.push_back(arrival);
    }));
    std::this_thread::sleep_for(50ms);  // so each is in line before the next comes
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
    ASSERT_TRUE(shorts.back()->admitted_within(at_once));
  }
  Caller sampling(slots, ToolRunKind::frame_sampling);
  EXPECT_FALSE(sampling.admitted_within(held_back));
  Caller later(slots, ToolRunKind::short_run);
  EXPECT_FALSE(later.admitted_within(held_back)) << "a later short run took the room the sampling waits for";

  shorts[0]->release();
  EXPECT_TRUE(sampling.admitted_within(at_once));
  EXPECT_FALSE(later.admitted_within(held_back));
  shorts[1]->release();
  EXPECT_TRUE(later.admitted_within(at_once));
}

// A sampling run held back by its own share stands aside for the short runs behind it.
TEST(ToolSlotsOrder, SamplingOverItsShareDoesNotHoldUpShortRuns) {
  ToolSlots slots(4);
  Caller first_sampling(slots, ToolRunKind::frame_sampling);
  ASSERT_TRUE(first_sampling.admitted_within(at_once));
  Caller second_sampling(slots, ToolRunKind::frame_sampling);
  EXPECT_FALSE(second_sampling.admitted_within(held_back));
  Caller thumbnail(slots, ToolRunKind::short_run);
  Caller probe(slots, ToolRunKind::short_run);
  EXPECT_TRUE(thumbnail.admitted_within(at_once));
  EXPECT_TRUE(probe.admitted_within(at_once));

  first_sampling.release();
  EXPECT_TRUE(second_sampling.admitted_within(at_once));
}

TEST(ToolSlotsClosing, WaitingAndLaterCallersAreRefusedRunningOnesKeepTheirSlots) {
  ToolSlots slots(2);
  Caller running(slots, ToolRunKind::short_run);
  Caller also_running(slots, ToolRunKind::frame_sampling);
  ASSERT_TRUE(running.admitted_within(at_once));
  ASSERT_TRUE(also_running.admitted_within(at_once));
  Caller waiting(slots, ToolRunKind::short_run);
  Caller waiting_sampling(slots, ToolRunKind::frame_sampling);
  EXPECT_FALSE(waiting.admitted_within(held_back));

  slots.close();
  EXPECT_EQ(waiting.refusal(), "the app is closing");
  EXPECT_EQ(waiting_sampling.refusal(), "the app is closing");
  Caller after(slots, ToolRunKind::short_run);
  EXPECT_EQ(after.refusal(), "the app is closing");
  running.release();  // giving slots back after closing is harmless
  also_running.release();
}

}  // namespace
}  // namespace quorvella::media
