#include "shell/waiting_calls.h"

#include <algorithm>

namespace quorvella::shell {

void WaitingCalls::add(const std::shared_ptr<PendingCall>& call) {
  // A call is released once its answer has gone out; forget those while adding.
  std::erase_if(calls_, [](const std::weak_ptr<PendingCall>& waiting) { return waiting.expired(); });
  calls_.push_back(call);
}

void WaitingCalls::fail_all(const std::string& message) {
  auto calls = std::move(calls_);
  calls_.clear();
  for (const auto& waiting : calls) {
    if (auto call = waiting.lock()) call->fail(message);
  }
}

}  // namespace quorvella::shell
