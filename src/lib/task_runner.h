#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace quorvella::host {

// Runs task commands on worker threads. Tasks wait on tools and HTTPS requests for minutes, so a
// task never queues behind another: an idle worker takes it, or a new worker is started.
// A few idle workers stay for the next calls; the others end as soon as they find nothing to do, and
// once every task is done the memory the tasks freed is handed back to the system.
// Workers are detached: closing the window ends the process without waiting for running tasks.
class TaskRunner {
 public:
  using Task = std::packaged_task<void()>;

  TaskRunner();
  ~TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // Starts the task; returns false only when no worker thread could be started.
  bool post(Task task);

  // How many idle workers stay.
  static constexpr std::size_t idle_workers_kept = 4;

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> queue;
    std::size_t idle_workers = 0;
    std::size_t busy_workers = 0;
    bool stopping = false;
  };
  static void work(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
};

}  // namespace quorvella::host
