/*
 * Builds and runs the GTK desktop shell. AppBuilder collects facility flags, handlers and storage
 * options through chained setters. build can be called only on an rvalue builder; it names the
 * program, opens the display and then moves the builder into an Application. run copies the
 * builder's settings and the context pointer into a ShellState on its own stack. It queues window
 * creation as the loop's first task, then blocks in gtk_main, and returns whatever status that
 * task may have set.
 */
#include "shell/application.h"

#include <cstdio>

#include "shell/shell_state.h"

namespace quorvella::shell {

ShellOptions default_shell_options() {
  ShellOptions options;
  options.data_folder = std::filesystem::path(g_get_user_data_dir()) / "quorvella";
  options.cache_folder = std::filesystem::path(g_get_user_cache_dir()) / "quorvella";
  return options;
}

AppBuilder::AppBuilder()
    : handler_([](const std::string&, CallPayload, ReplySink) { return false; }),
      options_(default_shell_options()) {}

AppBuilder& AppBuilder::register_dialog_facility() {
  dialogs_ = true;
  return *this;
}

AppBuilder& AppBuilder::register_file_facility() {
  files_ = true;
  return *this;
}

AppBuilder& AppBuilder::register_url_opening_facility(UrlOpener opener) {
  url_opener_ = std::move(opener);
  return *this;
}

AppBuilder& AppBuilder::set_command_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::set_page_gone_handler(PageGoneHandler handler) {
  page_gone_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::set_options(ShellOptions options) {
  options_ = std::move(options);
  return *this;
}

core::Outcome<Application> AppBuilder::build(const AppContext& context) && {
  // The program name is the window's class and, on Wayland, its app id: the desktop entry's name.
  g_set_prgname(context.config.identity.identifier.c_str());
  // The program name is set first so it is already in place when the display connection is made.
  if (!gtk_init_check(nullptr, nullptr)) return core::Failure{"cannot open the display"};
  return Application(std::move(*this), context);
}

int Application::run() {
  ShellState state;
  state.context = context_;
  state.handler = builder_.handler_;
  state.page_gone = builder_.page_gone_;
  state.url_opener = builder_.url_opener_;
  state.dialogs = builder_.dialogs_;
  state.files = builder_.files_;
  state.options = builder_.options_;
  // The header text is rendered once here, before the loop starts.
  state.security_policy = context_->config.security_policy.header_text();

  // The window is made once the loop runs, as its first piece of work.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        auto& shell = *static_cast<ShellState*>(data);
        auto created = create_main_window(shell);
        if (!created) {
          std::fprintf(stderr, "Failed to setup app: %s\n", created.error().c_str());
          // run returns this status once gtk_main comes back.
          shell.exit_status = 101;
          // A window that was partly made is destroyed; only when none exists is the loop quit
          // directly.
          if (shell.window != nullptr) {
            gtk_widget_destroy(shell.window);
          } else {
            gtk_main_quit();
          }
        }
        return G_SOURCE_REMOVE;
      },
      &state, nullptr);
  gtk_main();
  return state.exit_status;
}

}  // namespace quorvella::shell
