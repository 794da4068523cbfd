#pragma once

#include <memory>

#include "shell/bridge_requests.h"
#include "shell/pending_call.h"
#include "shell/shell_state.h"

namespace quorvella::shell {

// The open dialog answers null, one path, or (with `multiple`) a list of paths.
void show_open_dialog(ShellState& state, const OpenDialogRequest& request, std::shared_ptr<PendingCall> call);

// The save dialog answers the chosen path or null, asking before it overwrites a file; the
// chosen path becomes the page's one write right.
void show_save_dialog(ShellState& state, const SaveDialogRequest& request, std::shared_ptr<PendingCall> call);

// alert is answered at once; confirm when the user has chosen.
void show_message_dialog(ShellState& state, const MessageDialogRequest& request,
                         std::shared_ptr<PendingCall> call);

}  // namespace quorvella::shell
