/*
 * Closes the slots so no waiting call starts a tool, waits up to the bound for running tools to
 * end, and names any that remain.
 */
#include "lib/tools_at_exit.h"

#include <string>
#include <utility>
#include <vector>

namespace quorvella::host {

void stop_tools_at_exit(media::ToolSlots& slots, std::chrono::steady_clock::duration bound,
                        std::ostream& errors) {
  slots.close();
  const std::vector<std::string> still_running = slots.wait_until_idle(bound);
  if (still_running.empty()) return;
  errors << "Exiting with tools still running that did not stop when told:";
  const char* separator = " ";
  // exchange yields " " first and ", " after that, so the line reads "…told: a, b".
  for (const std::string& tool : still_running) errors << std::exchange(separator, ", ") << tool;
  errors << '\n';
}

}  // namespace quorvella::host
