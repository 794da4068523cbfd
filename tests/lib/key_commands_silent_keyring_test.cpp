#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/dispatch.h"
#include "lib/task_runner.h"
#include "support/scratch_folder.h"
#include "vision/secret_service_key_store.h"

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace quorvella::host {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A program started by the test with its standard output on a pipe; stopped when dropped.
class Helper {
 public:
  explicit Helper(std::vector<std::string> argv) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    const int failed = ::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    output_ = fds[0];
    if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  ~Helper() {
    stop();
    ::close(output_);
  }

  // The first line the program prints, or "" when none comes within the wait.
  std::string first_line(std::chrono::milliseconds wait = 10s) {
    std::string line;
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
      pollfd entry{output_, POLLIN, 0};
      if (::poll(&entry, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(output_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return {};
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

struct Answer {
  bool success = false;
  std::string value;
};

// The desktop's keyring is a Secret Service on the session bus. Here one that never answers stands
// on a private bus of its own: the key commands must wait for it without holding up the caller.
class SilentKeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto config = scratch.write("bus.conf", R"(<busconfig>
  <type>session</type>
  <listen>unix:dir=)" + scratch.path().string() + R"(</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    // No service folders: once the stand-in is gone, nothing else can take its name.
    bus = std::make_unique<Helper>(std::vector<std::string>{"dbus-daemon", "--nofork", "--print-address=1",
                                                            "--config-file=" + config.string()});
    const std::string address = bus->first_line();
    ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    keyring = std::make_unique<Helper>(std::vector<std::string>{SILENT_SECRET_SERVICE, address});
    ASSERT_EQ(keyring->first_line(), "ready");

    auto context = std::make_shared<CommandContext>();
    context->tools.temp_folder = scratch.path();
    context->vision.keys = std::make_shared<vision::SecretServiceKeyStore>();
    context->tasks = std::make_shared<TaskRunner>();
    app = context;
  }

  // Dispatches a call; the answer arrives in `answers` under `label`.
  void call(const std::string& label, const std::string& name, std::string_view json) {
    auto answered = std::make_shared<std::promise<Answer>>();
    futures.emplace(label, answered->get_future().share());
    ReplyHandle reply([answered](bool success, std::string value) { answered->set_value({success, value}); });
    ASSERT_TRUE(dispatch_command(app, name, core::json::parse_document(json).value(), std::move(reply)));
  }

  bool answered_within(const std::string& label, std::chrono::milliseconds wait) {
    return futures.at(label).wait_for(wait) == std::future_status::ready;
  }

  test_support::ScratchFolder scratch;
  std::unique_ptr<Helper> bus;
  std::unique_ptr<Helper> keyring;
  AppHandle app;
  std::map<std::string, std::shared_future<Answer>> futures;
};

TEST_F(SilentKeyringTest, KeyCommandsWaitForTheStoreWhileOtherCallsAreAnswered) {
  const auto start = Clock::now();
  call("save", "save_api_key", R"({"provider":"claude","key":"sk-ant-typed"})");
  call("status", "api_key_status", "{}");
  call("delete", "delete_api_key", R"({"provider":"openai"})");
  // The caller is the window's thread: it gets its hands back at once.
  EXPECT_LT(Clock::now() - start, 2s);

  call("cleanup", "cleanup_frames", R"({"paths":[]})");
  ASSERT_TRUE(answered_within("cleanup", 5s));
  EXPECT_EQ(futures.at("cleanup").get().value, "null");
  for (const char* waiting : {"save", "status", "delete"}) {
    EXPECT_FALSE(answered_within(waiting, 0ms)) << waiting << " answered without the store";
  }

  // When the store finally fails, each command answers with its own words.
  keyring->stop();
  for (const char* label : {"save", "status", "delete"}) {
    ASSERT_TRUE(answered_within(label, 60s)) << label;
  }
  const Answer save = futures.at("save").get();
  EXPECT_FALSE(save.success);
  EXPECT_EQ(save.value.rfind("Couldn't save the claude API key to the keychain: ", 0), 0u) << save.value;
  const Answer removed = futures.at("delete").get();
  EXPECT_FALSE(removed.success);
  EXPECT_EQ(removed.value.rfind("Couldn't remove the openai API key from the keychain: ", 0), 0u)
      << removed.value;
  const Answer status = futures.at("status").get();
  EXPECT_TRUE(status.success);
  EXPECT_EQ(status.value, R"({"claude":false,"openai":false})");
}

}  // namespace
}  // namespace quorvella::host
