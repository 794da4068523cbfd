#include "media/tool_slots.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace quorvella::media {
namespace {

// Bounds on the pool whatever the core count says; see bound_for_cores.
constexpr std::size_t fewest_slots = 2;
constexpr std::size_t most_slots = 16;
constexpr std::size_t slots_when_cores_unknown = 4;
constexpr std::size_t sampling_weight = 2;

}  // namespace

// One slot per core. A probe, an ExifTool read or a one-frame thumbnail keeps about one core busy (start-up
// and a single decode gain little from ffmpeg's own threads), so more runs than cores only share the same
// cores, make every run slower and push the waiting ones past their time limits, while each 4K decode holds
// about 300 MB. Never fewer than two, so a sampling run and a short run can always go side by side; never
// more than sixteen, which keeps the decoders of a large machine to a few GB at once.
std::size_t ToolSlots::bound_for_cores(unsigned cores) {
  if (cores == 0) return slots_when_cores_unknown;
  return std::clamp<std::size_t>(cores, fewest_slots, most_slots);
}

std::size_t ToolSlots::bound_for_this_machine() {
  return bound_for_cores(std::thread::hardware_concurrency());
}

// Sampling gets half the pool at most and counts double (it decodes on every core it is given): a batch
// of long samplings leaves the other half for the short runs the page waits on.
ToolSlots::ToolSlots(std::size_t total)
    : total_(std::max<std::size_t>(total, 1)), sampling_share_(std::max<std::size_t>(total_ / 2, 1)) {}

ToolSlots::~ToolSlots() = default;

std::size_t ToolSlots::weight(ToolRunKind kind) const {
  return kind == ToolRunKind::frame_sampling ? std::min(sampling_weight, sampling_share_) : 1;
}

core::Outcome<ToolSlots::Lease> ToolSlots::acquire(ToolRunKind kind, std::string tool) {
  Waiter waiter{kind, weight(kind)};
  std::unique_lock lock(mutex_);
  if (closed_) return core::Failure{"the app is closing"};
  waiting_.push_back(&waiter);
  admit_waiting();
  waiter.turn.wait(lock, [&] { return waiter.stop != nullptr || waiter.refusal.has_value(); });
  if (waiter.stop == nullptr) return core::Failure{*waiter.refusal};
  running_.insert(tool);
  Lease lease(this, kind, waiter.weight, std::move(tool), std::move(waiter.stop));
  lock.unlock();
  // Stopped after its turn came but before it woke: it starts nothing, and its slots go back at once.
  if (lease.stop_signal().raised()) return core::Failure{lease.stop_signal().reason()};
  return lease;
}

void ToolSlots::stop_all(const std::string& reason) {
  std::lock_guard lock(mutex_);
  for (Waiter* waiter : waiting_) {
    waiter->refusal = reason;
    waiter->turn.notify_one();
  }
  waiting_.clear();
  stop_->raise(reason);
  stop_ = std::make_shared<StopSignal>();
}

void ToolSlots::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  stop_all("the app is closing");
}

std::vector<std::string> ToolSlots::wait_until_idle(std::chrono::steady_clock::duration bound) {
  std::unique_lock lock(mutex_);
  idle_.wait_for(lock, bound, [this] { return in_use_ == 0; });
  return {running_.begin(), running_.end()};
}

std::size_t ToolSlots::waiting_callers() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

std::size_t ToolSlots::slots_in_use() const {
  std::lock_guard lock(mutex_);
  return in_use_;
}

void ToolSlots::give_back(ToolRunKind kind, std::size_t weight, const std::string& tool) {
  std::lock_guard lock(mutex_);
  running_.erase(running_.find(tool));
  in_use_ -= weight;
  if (kind == ToolRunKind::frame_sampling) sampling_in_use_ -= weight;
  if (in_use_ == 0) idle_.notify_all();
  admit_waiting();
}

// In arrival order. A sampling run held back by its own share stands aside, so it never holds up a short
// run; any other caller that doesn't fit yet keeps everyone behind it waiting, so a sampling run is never
// overtaken for ever by a stream of short ones. The wait at the front is short either way: what it waits
// for is a short run ending (they have limits of a minute or so), as sampling never holds the whole pool.
void ToolSlots::admit_waiting() {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    Waiter& waiter = **it;
    const bool sampling = waiter.kind == ToolRunKind::frame_sampling;
    if (sampling && sampling_in_use_ + waiter.weight > sampling_share_) {
      ++it;
      continue;
    }
    if (in_use_ + waiter.weight > total_) return;
    in_use_ += waiter.weight;
    if (sampling) sampling_in_use_ += waiter.weight;
    waiter.stop = stop_;
    waiter.turn.notify_one();
    it = waiting_.erase(it);
  }
}

ToolSlots::Lease::Lease(Lease&& other) noexcept
    : slots_(std::exchange(other.slots_, nullptr)),
      kind_(other.kind_),
      weight_(other.weight_),
      tool_(std::move(other.tool_)),
      stop_(std::move(other.stop_)) {}

ToolSlots::Lease& ToolSlots::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    release();
    slots_ = std::exchange(other.slots_, nullptr);
    kind_ = other.kind_;
    weight_ = other.weight_;
    tool_ = std::move(other.tool_);
    stop_ = std::move(other.stop_);
  }
  return *this;
}

ToolSlots::Lease::~Lease() { release(); }

void ToolSlots::Lease::release() {
  if (slots_ != nullptr) std::exchange(slots_, nullptr)->give_back(kind_, weight_, tool_);
}

}  // namespace quorvella::media
