#include "lib/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "support/eventually.h"

namespace quorvella::host {
namespace {

using namespace std::chrono_literals;
using test_support::eventually;

std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Waits until `expected` tasks have arrived, or gives up after a while.
class Meeting {
 public:
  explicit Meeting(int expected) : expected_(expected) {}
  bool arrive_and_wait() {
    std::unique_lock lock(mutex_);
    if (++arrived_ == expected_) everyone_.notify_all();
    return everyone_.wait_for(lock, 30s, [this] { return arrived_ >= expected_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable everyone_;
  int expected_;
  int arrived_ = 0;
};

// Each task of the burst waits until all of them run at once, so none may queue behind another; afterwards
// the workers end again, bar the few kept for the next calls.
TEST(TaskRunner, BurstRunsAllAtOnceAndLeavesNoThreadsBehind) {
  constexpr int burst = 500;
  const std::size_t threads_before = thread_count();
  Meeting meeting(burst);
  std::atomic<int> met{0};
  std::atomic<int> ran{0};
  {
    TaskRunner runner;
    std::vector<std::future<void>> done;
    for (int i = 0; i < burst; ++i) {
      TaskRunner::Task task([&] {
        if (meeting.arrive_and_wait()) ++met;
        ++ran;
      });
      done.push_back(task.get_future());
      ASSERT_TRUE(runner.post(std::move(task)));
    }
    for (auto& task : done) ASSERT_EQ(task.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(met.load(), burst) << "some tasks waited for others to end";

    EXPECT_TRUE(eventually([&] { return thread_count() <= threads_before + TaskRunner::idle_workers_kept; }))
        << thread_count() << " threads stayed";

    // The workers kept take the next calls.
    TaskRunner::Task next([] {});
    auto next_done = next.get_future();
    ASSERT_TRUE(runner.post(std::move(next)));
    EXPECT_EQ(next_done.wait_for(10s), std::future_status::ready);
  }
  EXPECT_EQ(ran.load(), burst);
}

}  // namespace
}  // namespace quorvella::host
