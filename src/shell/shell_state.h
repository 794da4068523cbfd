#pragma once

// The running shell's state, shared by the window, the page channel and the drag handling.
// Everything here lives on the main thread.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/app_context.h"
#include "shell/application.h"
#include "shell/dropped_files.h"
#include "shell/file_writes.h"
#include "shell/page_recovery.h"
#include "shell/waiting_calls.h"

namespace quorvella::shell {

template <class T>
struct GObjectUnref {
  void operator()(T* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct DragState {
  bool active = false;    // an outside drag of files is over the view
  bool dropping = false;  // its data has been asked for after a drop
  guint leave_timer = 0;
  DropOrder order;  // drops whose folders are still being read
};

struct ShellState {
  const AppContext* context = nullptr;
  CommandHandler handler;
  PageGoneHandler page_gone;
  std::optional<UrlOpener> url_opener;
  bool dialogs = false;
  bool files = false;
  ShellOptions options;
  std::string security_policy;

  GObjectPtr<WebKitWebContext> web_context;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WritePermit write_permit;
  DragState drag;
  WaitingCalls waiting_calls;
  PageRecovery recovery;
  int exit_status = 0;
};

// The page's own address prefix: "quorvella://localhost/".
std::string app_page_prefix();

// Creates the window of the configuration and starts loading the page.
core::Outcome<bool> create_main_window(ShellState& state);

// Serves the embedded page under the app's scheme.
void register_page_scheme(ShellState& state);

// Carries the page's calls: the bridge scripts and the script-message handler.
void install_page_channel(ShellState& state, WebKitUserContentManager* content_manager);

// Reports outside drags of files to the page instead of letting the view navigate.
void install_file_drop(ShellState& state);

// Answers the calls of a page whose web process died and loads the page again, up to a point.
void install_crash_recovery(ShellState& state);

// Hands a drag event to the page's bridge.
void send_drag_event(ShellState& state, const std::string& event_json);

}  // namespace quorvella::shell
