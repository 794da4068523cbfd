#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/pending_call.h"

namespace quorvella::shell {

// The page's calls that may still be waiting for an answer, so that a page that goes away
// can have every one of them answered at once. Main thread only.
class WaitingCalls {
 public:
  void add(const std::shared_ptr<PendingCall>& call);
  // Answers every call still waiting with the message; calls answered already are left as they are.
  void fail_all(const std::string& message);

 private:
  std::vector<std::weak_ptr<PendingCall>> calls_;
};

}  // namespace quorvella::shell
