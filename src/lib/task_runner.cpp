#include "lib/task_runner.h"

#include <system_error>
#include <thread>
#include <utility>

namespace quorvella::host {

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
      ++shared->idle_workers;
      shared->wake.wait(lock);
      --shared->idle_workers;
    }
    if (shared->queue.empty()) return;  // stopping with nothing left
    Task task = std::move(shared->queue.front());
    shared->queue.pop_front();
    lock.unlock();
    task();  // exceptions land in the task's future, which nobody reads
    lock.lock();
  }
}

}  // namespace quorvella::host
