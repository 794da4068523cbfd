/*
 * Allows three reloads in a row, counting afresh once a reload has held for 60 seconds.
 */
#include "shell/page_recovery.h"

namespace quorvella::shell {

bool PageRecovery::reload_after_death(Clock::time_point now) {
  if (recent_reloads_ > 0 && now - last_reload_ >= steady_run) recent_reloads_ = 0;
  if (recent_reloads_ >= reloads_in_a_row) return false;
  ++recent_reloads_;
  last_reload_ = now;
  return true;
}

}  // namespace quorvella::shell
