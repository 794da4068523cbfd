/*
 * Starts the desktop app and returns its exit status. It registers the dialog, file and
 * URL-opening facilities on a builder, then builds one shared command context that holds tool
 * folders, service base URLs, trusted roots, the key store, a URI opener and a task runner. The
 * command handler and the page-gone handler both capture that context. The generated application
 * context is built on a separate large-stack thread and joined before the app is built. After the
 * window's run loop returns, running tools are stopped within a time bound, and any start-up
 * failure prints its message and gives the fatal status.
 */
#include "lib/run_app.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "lib/command_context.h"
#include "lib/dispatch.h"
#include "lib/gio_uri_opener.h"
#include "lib/task_runner.h"
#include "lib/tools_at_exit.h"
#include "media/path_checks.h"
#include "net/trusted_roots.h"
#include "shell/app_context.h"
#include "shell/application.h"
#include "shell/embedded_page.h"
#include "vision/secret_service_key_store.h"

#ifdef QUORVELLA_TEST_HOOKS
#include <cstdlib>
#include <fstream>
#include <iterator>
#endif

namespace quorvella::host {
namespace {

constexpr int fatal_exit_status = 101;
// 8 * 1024 * 1024 bytes is the 8 MiB named in the message printed when the start-up thread cannot
// be created.
constexpr std::size_t startup_stack_size = 8 * 1024 * 1024;
// A killed tool is reaped in milliseconds; only one the kernel holds takes longer.
constexpr auto tool_stop_bound = std::chrono::seconds(3);

// Lets every start-up failure path be a single return: the message goes on its own line to
// standard error, and the status is handed back for run_app to return.
int fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return fatal_exit_status;
}

// The error_code overload does not throw; if the link cannot be read it returns an empty path.
std::filesystem::path executable_path() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

// Installed as <prefix>/bin/quorvella beside <prefix>/share/quorvella, which only the
// installation may write.
std::filesystem::path resource_folder(const std::filesystem::path& executable) {
  // Two parent_path steps climb from the binary to the prefix: /usr/bin/quorvella gives /usr/bin,
  // then /usr, then /usr/share/quorvella.
  return executable.parent_path().parent_path() / "share" / "quorvella";
}

#ifdef QUORVELLA_TEST_HOOKS
// Test builds only: outside services and WebDriver control come from the environment.
void apply_test_overrides(CommandContext& context, shell::ShellOptions& options) {
  // Only a variable that is set and non-empty replaces the target, so an unset or empty one keeps
  // the value already there.
  auto from_env = [](const char* name, std::string& target) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') target = value;
  };
  from_env("QUORVELLA_TEST_ANTHROPIC_URL", context.vision.anthropic_base_url);
  from_env("QUORVELLA_TEST_OPENAI_URL", context.vision.openai_base_url);
  from_env("QUORVELLA_TEST_NOMINATIM_URL", context.location.nominatim_base_url);
  // The test certificate is appended to both clients' roots, so the bundled roots stay trusted as
  // well.
  if (const char* ca_file = std::getenv("QUORVELLA_TEST_CA_FILE"); ca_file != nullptr && *ca_file != '\0') {
    std::ifstream in(ca_file, std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    context.vision.http.trusted_roots_pem += "\n" + pem;
    context.location.http.trusted_roots_pem += "\n" + pem;
  }
  const char* automation = std::getenv("QUORVELLA_TEST_AUTOMATION");
  // Only the exact text "1" turns either flag on; any other value, or none, sets it off and
  // overrides the default options.
  options.automation_allowed = automation != nullptr && std::string_view(automation) == "1";
  const char* quit = std::getenv("QUORVELLA_TEST_QUIT_AT_FIRST_COMMAND");
  options.quit_at_first_command = quit != nullptr && std::string_view(quit) == "1";
}
#endif

// Builds the single context that every command call and the page-gone handler share; options are
// changed only in test builds.
AppHandle build_command_context(shell::ShellOptions& options) {
  const auto executable = executable_path();
  auto context = std::make_shared<CommandContext>();
  // Sidecar tools are looked for in the same folder as the executable.
  context->tools.sidecar_folder = executable.parent_path();
  context->tools.temp_folder = media::system_temp_folder();
  context->vision.anthropic_base_url = "https://api.anthropic.com";
  context->vision.openai_base_url = "https://api.openai.com";
  context->vision.http.trusted_roots_pem = net::bundled_trusted_roots();
  context->vision.keys = std::make_shared<vision::SecretServiceKeyStore>();
  context->location.nominatim_base_url = "https://nominatim.openstreetmap.org";
  // The copy is made after the bundled roots are set, so location starts with the same roots;
  // later test overrides append to each copy separately.
  context->location.http = context->vision.http;
  context->location.resource_folder = resource_folder(executable);
  context->open_uri = make_gio_uri_opener();
  context->tasks = std::make_shared<TaskRunner>();
#ifdef QUORVELLA_TEST_HOOKS
  apply_test_overrides(*context, options);
#else
  (void)options;
#endif
  return context;
}

// A byte vector is moved into RawBytes; any other payload is taken as the JSON value.
Payload to_payload(shell::CallPayload payload) {
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&payload)) return RawBytes{std::move(*bytes)};
  return std::get<core::json::Value>(std::move(payload));
}

// Written only by the start-up thread and read only after pthread_join, which orders the write
// before the read without a lock.
struct StartupWork {
  std::optional<core::Outcome<shell::AppContext>> result;
};

void* build_context_on_startup_thread(void* data) {
  // Thread names are limited to 16 bytes including the terminator, and this one is 15 characters.
  pthread_setname_np(pthread_self(), "gen-app-context");
  auto& work = *static_cast<StartupWork*>(data);
  work.result.emplace(shell::build_app_context(shell::AssetTable(shell::generated::page_assets())));
  return nullptr;
}

// The context is built on a thread of its own with a large stack, and waited for.
std::optional<core::Outcome<shell::AppContext>> build_context(std::string& thread_error) {
  // work lives on this stack and outlives the thread, because pthread_join below waits before the
  // function can return.
  StartupWork work;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // If setting the stack size fails, no thread is created and that status is reported; the
  // attributes are destroyed either way, since a created thread does not depend on them.
  int status = pthread_attr_setstacksize(&attributes, startup_stack_size);
  pthread_t thread{};
  if (status == 0) status = pthread_create(&thread, &attributes, build_context_on_startup_thread, &work);
  pthread_attr_destroy(&attributes);
  if (status != 0) {
    // pthread calls return the error number instead of setting errno, so strerror is given the
    // status itself.
    thread_error = std::strerror(status);
    return std::nullopt;
  }
  pthread_join(thread, nullptr);
  if (!work.result)
    return core::Outcome<shell::AppContext>(core::Failure{"the start-up thread gave no result"});
  return std::move(work.result);
}

}  // namespace

int run_app() {
  shell::AppBuilder builder;
  builder.register_dialog_facility();
  builder.register_file_facility();
  builder.register_url_opening_facility([](const std::string& url) { return make_gio_uri_opener()(url); });

  auto options = shell::default_shell_options();
  // The context is built before set_options so that test hooks can still change the options the
  // builder receives.
  const AppHandle app = build_command_context(options);
  builder.set_options(options);
  builder.set_command_handler(
      [app](const std::string& name, shell::CallPayload payload, shell::ReplySink reply) {
        // Each call gets its own ReplyHandle, so a call that dispatch drops unanswered still fails
        // back to the page.
        return dispatch_command(app, name, to_payload(std::move(payload)), ReplyHandle(std::move(reply)));
      });
  // The dead page's tool runs would only answer nobody, and keep the reloaded page's probes and
  // thumbnails waiting behind them.
  builder.set_page_gone_handler([app] { app->tools.slots->stop_all("the page that asked for it has gone"); });

  std::string thread_error;
  auto context = build_context(thread_error);
  // No value means the thread never started; an Outcome failure means building the context itself
  // failed.
  if (!context) return fatal("unable to create thread with 8MiB stack: " + thread_error);
  if (!context->ok()) {
    return fatal("Failed to create the generated application context: " + context->error());
  }

  // The builder is consumed here and must not be used afterwards.
  auto application = std::move(builder).build(context->value());
  if (!application) return fatal("error while running the application: " + application.error());
  const int status = application.value().run();
  // run blocks until the window closes, so tools are stopped only after that and for at most
  // tool_stop_bound before the status is returned.
  stop_tools_at_exit(*app->tools.slots, tool_stop_bound, std::cerr);
  return status;
}

}  // namespace quorvella::host
