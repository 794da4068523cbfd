/*
 * Reacts when the page's web process ends. Open calls are failed, the write permit is revoked and
 * the page-gone hook runs; then PageRecovery decides between reloading the app page and giving up
 * with a modal error whose closing also closes the main window. install_crash_recovery connects
 * this to the view held in the state, which must already be set.
 */
#include <cstdio>

#include "shell/shell_state.h"

namespace quorvella::shell {
namespace {

const char* termination_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "ran out of memory";
    // Every other termination reason gets the neutral wording.
    default:
      return "was ended";
  }
}

void on_give_up_response(GtkDialog* dialog, gint, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  // Any button, or closing the dialog, ends here: the dialog goes first, then the main window.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (state.window != nullptr) gtk_widget_destroy(state.window);
}

// The window shows only a stale picture now; say so and close it when the user has read it.
void show_give_up_message(ShellState& state) {
  const std::string& product = state.context->config.identity.product_name;
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(state.window),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_ERROR,
      GTK_BUTTONS_CLOSE, "%s stopped working several times in a row.", product.c_str());
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "It will close now. Your queue and settings are kept: start %s again to go on.", product.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), product.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(on_give_up_response), &state);
  gtk_widget_show(dialog);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  if (state.view != view) return;
  // Nothing the dead page asked for may stay open, and a new page gets no write right of the old one's.
  state.waiting_calls.fail_all("The page stopped before this call was answered.");
  state.write_permit.revoke();
  if (state.page_gone) state.page_gone();
  if (state.recovery.reload_after_death(PageRecovery::Clock::now())) {
    std::fprintf(stderr, "The page's web process %s; loading the page again.\n", termination_text(reason));
    // Loads the app's root rather than the URI that was showing.
    webkit_web_view_load_uri(view, app_page_prefix().c_str());
    return;
  }
  std::fprintf(stderr, "The page's web process %s again; not loading it any more.\n",
               termination_text(reason));
  // The stale view stays until the user closes the message, which then closes the window.
  show_give_up_message(state);
}

}  // namespace

void install_crash_recovery(ShellState& state) {
  g_signal_connect(state.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &state);
}

}  // namespace quorvella::shell
