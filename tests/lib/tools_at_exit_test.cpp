#include "lib/tools_at_exit.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorvella::host {
namespace {

using namespace std::chrono_literals;
using media::ToolRunKind;
using media::ToolSlots;

// Leases held by the test stand in for running tools: one that dies when stopped gives its slot back
// as soon as its stop signal is raised; one stuck in the kernel never does, until the test lets it go.
TEST(ToolsAtExit, StoppedToolsAreWaitedForAndToolsThatCannotDieAreLeftBehind) {
  const struct {
    const char* what;
    bool tools_die;
    std::chrono::milliseconds bound;
    std::string report;
  } cases[] = {
      {"tools that die when stopped", true, 1min, ""},
      {"tools that cannot be reaped", false, 50ms,
       "Exiting with tools still running that did not stop when told: exiftool, ffmpeg\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolSlots slots(4);
    std::vector<ToolSlots::Lease> leases;
    for (auto [kind, tool] :
         {std::pair{ToolRunKind::frame_sampling, "ffmpeg"}, std::pair{ToolRunKind::short_run, "exiftool"}}) {
      auto lease = slots.acquire(kind, tool);
      ASSERT_TRUE(lease) << lease.error();
      leases.push_back(std::move(lease).value());
    }
    std::vector<std::thread> dying;
    if (c.tools_die) {
      for (auto& lease : leases) {
        dying.emplace_back([held = std::move(lease)] {
          // Bounded only so that a stop never raised still ends the test.
          pollfd stop{held.stop_signal().fd(), POLLIN, 0};
          EXPECT_EQ(::poll(&stop, 1, 60'000), 1) << "the tool was never told to stop";
        });
      }
    }

    std::ostringstream errors;
    stop_tools_at_exit(slots, c.bound, errors);
    EXPECT_EQ(errors.str(), c.report);
    EXPECT_EQ(slots.acquire(ToolRunKind::short_run, "ffprobe").error(), "the app is closing");
    for (auto& thread : dying) thread.join();
  }
}

}  // namespace
}  // namespace quorvella::host
