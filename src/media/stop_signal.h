#pragma once

// Tells the tool runs under way that they must stop, however many there are and whatever they wait on.

#include <atomic>
#include <string>

#include "core/file_descriptor.h"

namespace quorvella::media {

class StopSignal {
 public:
  StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Once only; `reason` says why, for the stopped runs' messages.
  void raise(std::string reason);
  bool raised() const { return raised_.load(std::memory_order_acquire); }
  // Set once raised() is true.
  const std::string& reason() const { return reason_; }

  // Turns readable when the signal is raised and stays so, for poll(); -1 when the system gave no
  // descriptor, and then a waiter must look at raised() now and then.
  int fd() const { return fd_.get(); }

 private:
  core::FileDescriptor fd_;
  std::string reason_;
  std::atomic<bool> raised_{false};
};

}  // namespace quorvella::media
