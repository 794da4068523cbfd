#pragma once

#include <string_view>

namespace quorvella::shell {

// The name of the script-message handler that carries every page call.
inline constexpr std::string_view message_handler_name = "quorvella";

// The global through which the shell hands events (drag-and-drop) to the bridge.
inline constexpr std::string_view shell_event_global = "__QUORVELLA_SHELL_EVENT__";

// Scripts run in the page at document start, before the page's own.
// The page interface: the frozen window.__QUORVELLA_BRIDGE__, and window dragging by the
// data-quorvella-drag-region marker.
std::string_view bridge_script();
// The native-dialog facility's window.alert and window.confirm.
std::string_view dialog_script();
// The URL-opening facility's link-click handler.
std::string_view link_click_script();

}  // namespace quorvella::shell
