#pragma once

// A bound on how many external tool processes run at once. Callers wait their turn in arrival order;
// frame sampling weighs more than a short run and may only ever hold part of the slots, so probes,
// thumbnails and GPS reads always have room to get through. The runs of a page that has gone, or of a
// window that closes, are stopped together.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/outcome.h"
#include "media/stop_signal.h"

namespace quorvella::media {

enum class ToolRunKind {
  short_run,       // a probe, a thumbnail, a metadata read: about one core for seconds at most
  frame_sampling,  // decodes a whole clip on many threads, for up to a quarter of an hour
};

class ToolSlots {
 public:
  // `total` slots, at least one.
  explicit ToolSlots(std::size_t total);
  ToolSlots(const ToolSlots&) = delete;
  ToolSlots& operator=(const ToolSlots&) = delete;
  ~ToolSlots();

  // The bound for a machine with `cores` processors (0: unknown).
  static std::size_t bound_for_cores(unsigned cores);
  static std::size_t bound_for_this_machine();

  std::size_t total() const { return total_; }
  // The most slots frame sampling holds at once, and what one sampling run counts for.
  std::size_t sampling_share() const { return sampling_share_; }
  std::size_t weight(ToolRunKind kind) const;

  // Holds a run's slots; giving them back lets the next callers in line start.
  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();

    // Raised when the run must stop before its end; the run then gives its slots back soon.
    const StopSignal& stop_signal() const { return *stop_; }

   private:
    friend class ToolSlots;
    Lease(ToolSlots* slots, ToolRunKind kind, std::size_t weight, std::string tool,
          std::shared_ptr<StopSignal> stop)
        : slots_(slots), kind_(kind), weight_(weight), tool_(std::move(tool)), stop_(std::move(stop)) {}
    void release();
    ToolSlots* slots_;
    ToolRunKind kind_;
    std::size_t weight_;
    std::string tool_;
    std::shared_ptr<StopSignal> stop_;
  };

  // Blocks until a run of `tool` may start. Fails with the reason given to stop_all() or close() when
  // the caller is dropped while it waits or is stopped as its turn comes, and with "the app is closing"
  // once closed. The pool must outlive every lease it gives.
  core::Outcome<Lease> acquire(ToolRunKind kind, std::string tool);

  // Refuses every caller waiting now and raises the stop signal of every lease held now; later
  // callers are served as usual.
  void stop_all(const std::string& reason);

  // stop_all("the app is closing"), and every later caller is refused too.
  void close();

  // Blocks until every lease has been given back, for `bound` at most. Gives the tools whose leases are
  // still held then, in name order; nothing once idle.
  std::vector<std::string> wait_until_idle(std::chrono::steady_clock::duration bound);

  // For tests: callers waiting in line, and slots held.
  std::size_t waiting_callers() const;
  std::size_t slots_in_use() const;

 private:
  struct Waiter {
    Waiter(ToolRunKind run_kind, std::size_t run_weight) : kind(run_kind), weight(run_weight) {}
    ToolRunKind kind;
    std::size_t weight;
    std::shared_ptr<StopSignal> stop;    // set when admitted
    std::optional<std::string> refusal;  // set when dropped from the line
    std::condition_variable turn;
  };

  void give_back(ToolRunKind kind, std::size_t weight, const std::string& tool);
  void admit_waiting();  // with mutex_ held

  const std::size_t total_;
  const std::size_t sampling_share_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::list<Waiter*> waiting_;  // arrival order
  std::size_t in_use_ = 0;
  std::size_t sampling_in_use_ = 0;
  std::multiset<std::string> running_;  // the tool of each lease held
  bool closed_ = false;
  std::shared_ptr<StopSignal> stop_ = std::make_shared<StopSignal>();  // for the leases given from now on
};

}  // namespace quorvella::media
