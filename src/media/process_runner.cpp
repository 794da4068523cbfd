#include "media/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;  // NOLINT(readability-redundant-declaration)

#include "core/file_descriptor.h"

namespace quorvella::media {
namespace {

using core::FileDescriptor;

using Clock = std::chrono::steady_clock;
constexpr auto poll_step = std::chrono::milliseconds(20);

std::string system_text(int error_number) { return std::system_category().message(error_number); }

struct Pipe {
  FileDescriptor read_end;
  FileDescriptor write_end;
};

// Close-on-exec on both ends, so a tool started by another run at the same moment never inherits them
// (it would keep this run's pipe open and make its readers wait for that other tool to end).
bool open_pipe(Pipe& pipe, int& error_number) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error_number = errno;
    return false;
  }
  pipe.read_end = FileDescriptor(fds[0]);
  pipe.write_end = FileDescriptor(fds[1]);
  return true;
}

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

// A started child. Until it has been reaped, dropping it kills and reaps it, so no path leaves a zombie.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {
    // A process file descriptor lets the wait wake up the moment the child exits instead of at the next
    // poll step; without one (older kernels) the plain poll step serves.
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) exit_signal_ = FileDescriptor(static_cast<int>(fd));
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (!reaped_) kill_and_reap();
  }

  // 1: exited (status set), 0: still running, -1: asking failed (errno set).
  int try_reap(int& status) {
    for (;;) {
      const pid_t result = ::waitpid(pid_, &status, WNOHANG);
      if (result == pid_) {
        reaped_ = true;
        return 1;
      }
      if (result == 0) return 0;
      if (errno != EINTR) {
        // The child is out of our reach (reaped elsewhere): never signal a pid that may be reused.
        reaped_ = true;
        return -1;
      }
    }
  }

  // Sleeps until the child exits or `pause` passes, whichever comes first.
  void wait_a_little(Clock::duration pause) const {
    if (!exit_signal_.valid()) {
      std::this_thread::sleep_for(pause);
      return;
    }
    pollfd entry{exit_signal_.get(), POLLIN, 0};
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(pause).count();
    ::poll(&entry, 1, static_cast<int>(milliseconds));
  }

  void kill_and_reap() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
    }
    reaped_ = true;
  }

 private:
  pid_t pid_;
  FileDescriptor exit_signal_;
  bool reaped_ = false;
};

std::string drain(const FileDescriptor& fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count > 0) {
      bytes.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return bytes;  // end of stream, or a read error: keep what was read
    }
  }
}

// Reads one pipe to its end on a thread of its own. Joined when the process has exited; detached when
// it was stopped, to finish by itself once the pipe closes.
class PipeReader {
 public:
  explicit PipeReader(FileDescriptor read_end) {
    std::promise<std::string> promise;
    result_ = promise.get_future();
    thread_ = std::thread(
        [fd = std::move(read_end), promise = std::move(promise)]() mutable { promise.set_value(drain(fd)); });
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  ~PipeReader() {
    if (thread_.joinable()) thread_.detach();
  }

  std::string take() {
    thread_.join();
    return result_.get();
  }

 private:
  std::future<std::string> result_;
  std::thread thread_;
};

std::vector<char*> argument_vector(const ProcessDescription& description) {
  std::vector<char*> argv;
  argv.reserve(description.args.size() + 2);
  argv.push_back(const_cast<char*>(description.program.c_str()));
  for (const auto& arg : description.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

bool deadline_fits(Clock::time_point now, std::uint64_t limit_seconds) {
  using Seconds = std::chrono::duration<std::uint64_t>;
  const auto headroom = Clock::time_point::max() - now;
  return limit_seconds <= std::chrono::duration_cast<Seconds>(headroom).count();
}

}  // namespace

ProcessOutcome wait_with_deadline(const ProcessDescription& description, std::uint64_t limit_seconds) {
  if (!deadline_fits(Clock::now(), limit_seconds)) {
    return JobFailed{"the time limit of " + std::to_string(limit_seconds) + " seconds is too large"};
  }

  int error_number = 0;
  Pipe out;
  Pipe err;
  if (!open_pipe(out, error_number) || !open_pipe(err, error_number))
    return SystemError{system_text(error_number)};

  SpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), out.write_end.get(), STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(actions.get(), err.write_end.get(), STDERR_FILENO);

  // The tool starts with default signal handling and nothing blocked, whatever the host has set up.
  SpawnAttributes attributes;
  sigset_t no_signals;
  sigset_t pipe_signal;
  ::sigemptyset(&no_signals);
  ::sigemptyset(&pipe_signal);
  ::sigaddset(&pipe_signal, SIGPIPE);
  ::posix_spawnattr_setsigmask(attributes.get(), &no_signals);
  ::posix_spawnattr_setsigdefault(attributes.get(), &pipe_signal);
  ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  auto argv = argument_vector(description);
  pid_t pid = 0;
  error_number = ::posix_spawnp(&pid, description.program.c_str(), actions.get(), attributes.get(),
                                argv.data(), environ);
  if (error_number != 0) return SystemError{system_text(error_number)};
  ChildProcess child(pid);
  out.write_end.reset();
  err.write_end.reset();

  std::optional<PipeReader> out_reader;
  std::optional<PipeReader> err_reader;
  try {
    out_reader.emplace(std::move(out.read_end));
    err_reader.emplace(std::move(err.read_end));
  } catch (const std::system_error& error) {
    return JobFailed{std::string("couldn't start a reader thread: ") + error.what()};
  }

  const auto deadline = Clock::now() + std::chrono::seconds(limit_seconds);
  for (;;) {
    int status = 0;
    const int exited = child.try_reap(status);
    if (exited < 0) return SystemError{system_text(errno)};
    if (exited > 0) {
      ToolOutput output;
      output.stdout = out_reader->take();
      output.stderr = err_reader->take();
      output.success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      return output;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      child.kill_and_reap();
      return TimedOut{};
    }
    child.wait_a_little(std::min<Clock::duration>(poll_step, deadline - now));
  }
}

}  // namespace quorvella::media
