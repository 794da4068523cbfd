#include "lib/task_runner.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <system_error>
#include <thread>
#include <utility>

namespace quorvella::host {
namespace {

// A burst of calls leaves freed memory spread over many allocator arenas, which the allocator keeps for
// later; with every task done, hand it back to the system.
void give_memory_back() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

}  // namespace

TaskRunner::TaskRunner() : shared_(std::make_shared<Shared>()) {}

TaskRunner::~TaskRunner() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->wake.notify_all();
}

bool TaskRunner::post(Task task) {
  std::unique_lock lock(shared_->mutex);
  shared_->queue.push_back(std::move(task));
  if (shared_->idle_workers >= shared_->queue.size()) {
    lock.unlock();
    shared_->wake.notify_one();
    return true;
  }
  try {
    std::thread(work, shared_).detach();
  } catch (const std::system_error&) {
    if (shared_->idle_workers > 0) return true;  // an idle worker will still take it
    shared_->queue.pop_back();
    return false;
  }
  return true;
}

void TaskRunner::work(const std::shared_ptr<Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    while (!shared->stopping && shared->queue.empty()) {
      if (shared->idle_workers >= idle_workers_kept) return;  // enough wait for the next calls
      ++shared->idle_workers;
      shared->wake.wait(lock);
      --shared->idle_workers;
    }
    if (shared->queue.empty()) return;  // stopping with nothing left
    {
      Task task = std::move(shared->queue.front());
      shared->queue.pop_front();
      ++shared->busy_workers;
      lock.unlock();
      task();  // exceptions land in the task's future, which nobody reads
    }
    lock.lock();
    if (--shared->busy_workers == 0 && shared->queue.empty()) {
      lock.unlock();
      give_memory_back();
      lock.lock();
    }
  }
}

}  // namespace quorvella::host
