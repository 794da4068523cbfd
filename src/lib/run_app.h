#pragma once

namespace quorvella::host {

// Starts the desktop app and runs it until its window is closed. Returns the process's exit
// status: 0 after a normal end, 101 after a fatal start-up failure (its message on standard error).
int run_app();

}  // namespace quorvella::host
