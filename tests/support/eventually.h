#pragma once

#include <chrono>
#include <thread>

namespace quorvella::test_support {

// Waits until `condition` holds, looking again every millisecond. False when it still doesn't after a
// minute: a bound far past any delay of a loaded machine, there only so that a broken test ends.
template <class Condition>
bool eventually(Condition condition) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace quorvella::test_support
