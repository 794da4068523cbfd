#pragma once

#include <chrono>

namespace quorvella::shell {

// Decides, each time the page's web process dies, whether to load the page again. A page that keeps
// dying soon after each reload is given up on after a few tries; one that ran steadily for a while
// starts counting afresh.
class PageRecovery {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int reloads_in_a_row = 3;
  static constexpr std::chrono::seconds steady_run{60};

  // True: reload the page. False: stop trying.
  bool reload_after_death(Clock::time_point now);

 private:
  int recent_reloads_ = 0;
  Clock::time_point last_reload_{};
};

}  // namespace quorvella::shell
