#include "media/stop_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace quorvella::media {

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC)) {}

void StopSignal::raise(std::string reason) {
  if (raised()) return;
  reason_ = std::move(reason);
  raised_.store(true, std::memory_order_release);
  if (fd_.valid()) {
    const std::uint64_t one = 1;
    // Nobody reads the counter, so it stays readable for every waiter.
    [[maybe_unused]] const auto written = ::write(fd_.get(), &one, sizeof one);
  }
}

}  // namespace quorvella::media
