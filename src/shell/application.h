#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json_reader.h"
#include "core/outcome.h"
#include "shell/app_context.h"

namespace quorvella::shell {

// What a page call carries to the command handler: the page's JSON value, or raw bytes.
using CallPayload = std::variant<core::json::Value, std::vector<std::uint8_t>>;

// Answers a page call: (true, reply JSON text) or (false, message text). May be called on any
// thread; only the first answer reaches the page.
using ReplySink = std::function<void(bool success, std::string value)>;

// Handles a call of one of the app's commands. Returns false when the name is not a command;
// the shell then answers "Command {} not found".
using CommandHandler = std::function<bool(const std::string& name, CallPayload payload, ReplySink reply)>;

// Told, on the main thread, that the page's web process died; the page's calls have been answered.
using PageGoneHandler = std::function<void()>;

// Opens a URL with the desktop's default handler; the error text on failure.
using UrlOpener = std::function<std::optional<std::string>(const std::string& url)>;

struct ShellOptions {
  std::filesystem::path data_folder;   // the web view's persistent storage
  std::filesystem::path cache_folder;  // the web view's caches
  bool automation_allowed = false;     // test builds only: WebDriver may drive the window
  bool quit_at_first_command = false;  // test builds only: start-up benchmarks end at the page's first call
};

// Where the web view keeps its data: $XDG_DATA_HOME/quorvella (else ~/.local/share/quorvella),
// and the same below the XDG cache folder.
ShellOptions default_shell_options();

class Application;

// Assembles the desktop shell: facilities, their page scripts and the command handler.
class AppBuilder {
 public:
  // The shell's defaults: no facilities, and a command handler that declines every command.
  AppBuilder();

  AppBuilder& register_dialog_facility();
  AppBuilder& register_file_facility();
  AppBuilder& register_url_opening_facility(UrlOpener opener);
  AppBuilder& set_command_handler(CommandHandler handler);
  AppBuilder& set_page_gone_handler(PageGoneHandler handler);
  AppBuilder& set_options(ShellOptions options);

  // Connects to the display; fails when no display can be opened.
  core::Outcome<Application> build(const AppContext& context) &&;

 private:
  friend class Application;
  bool dialogs_ = false;
  bool files_ = false;
  std::optional<UrlOpener> url_opener_;
  CommandHandler handler_;
  PageGoneHandler page_gone_;
  ShellOptions options_;
};

class Application {
 public:
  // Runs the event loop; the window of the configuration is created when the loop starts.
  // Returns the process's exit status: 0 once the window is closed, or the status of a
  // window set-up failure (its message already written to standard error).
  int run();

 private:
  friend class AppBuilder;
  Application(AppBuilder builder, const AppContext& context)
      : builder_(std::move(builder)), context_(&context) {}
  AppBuilder builder_;
  const AppContext* context_;
};

}  // namespace quorvella::shell
