#pragma once

#include <chrono>
#include <ostream>

#include "media/tool_slots.h"

namespace quorvella::host {

// No tool outlives the window: calls still waiting for a slot start none, and the running tools are
// stopped and reaped. A tool that does not die in `bound` (stuck in the kernel, on a hung network mount,
// say) is left behind rather than keeping a process with no window alive; one line on `errors` names
// what was still running.
void stop_tools_at_exit(media::ToolSlots& slots, std::chrono::steady_clock::duration bound,
                        std::ostream& errors);

}  // namespace quorvella::host
