#include "media/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <system_error>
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
  // Both pipes are read by one thread, which must never sit in a read while the other fills up.
  const int flags = ::fcntl(fds[0], F_GETFL);
  if (flags == -1 || ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK) == -1) {
    error_number = errno;
    return false;
  }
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

// A started child, leader of a process group of its own so that whatever it starts can be stopped with
// it. Until it has been reaped, dropping it kills the group and reaps the child, so no path leaves a
// zombie. The child is left unreaped (a zombie) until its output is drained: while it is, its process id
// cannot be reused, so signalling its group never reaches a stranger.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {
    // A process file descriptor wakes the wait the moment the child exits instead of at the next poll
    // step; without one (older kernels) the plain poll step serves.
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) exit_signal_ = FileDescriptor(static_cast<int>(fd));
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (!reaped_) stop_group();
  }

  // 1: exited (left unreaped), 0: still running, -1: asking failed (errno set).
  int has_exited() {
    for (;;) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
        return info.si_pid == pid_ ? 1 : 0;
      }
      if (errno != EINTR) {
        // The child is out of our reach (reaped elsewhere): never signal a pid that may be reused.
        reaped_ = true;
        return -1;
      }
    }
  }

  // The exit status of a child that has exited.
  int reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
    }
    reaped_ = true;
    return status;
  }

  // The descriptor that turns readable when the child exits, or -1 when there is none.
  int exit_signal() const { return exit_signal_.get(); }

  void stop_group() {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);  // in case it left its group
    reap();
  }

 private:
  pid_t pid_;
  FileDescriptor exit_signal_;
  bool reaped_ = false;
};

// One output pipe of the child, read as its bytes arrive.
class OutputStream {
 public:
  OutputStream(FileDescriptor read_end, std::size_t cap, bool keeps_end)
      : fd_(std::move(read_end)), cap_(cap), keeps_end_(keeps_end) {}

  bool open() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  bool over_cap() const { return over_cap_; }

  // Reads one bufferful, so that a stream that never pauses still lets the caller watch the clock;
  // closes the stream at its end or at a read error (what was read stays).
  void read_some() {
    char buffer[65536];
    const ssize_t count = ::read(fd_.get(), buffer, sizeof buffer);
    if (count > 0) {
      keep(std::string_view(buffer, static_cast<std::size_t>(count)));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      fd_.reset();
    }
  }

  std::string take() {
    if (keeps_end_ && bytes_.size() > cap_) bytes_.erase(0, bytes_.size() - cap_);
    return std::move(bytes_);
  }

 private:
  void keep(std::string_view chunk) {
    bytes_.append(chunk);
    if (bytes_.size() <= cap_) return;
    over_cap_ = true;
    if (!keeps_end_) {
      bytes_.resize(cap_);
    } else if (bytes_.size() > 2 * cap_) {
      bytes_.erase(0, bytes_.size() - cap_);  // now and then, so each byte moves about once
    }
  }

  FileDescriptor fd_;
  std::size_t cap_;
  bool keeps_end_;
  bool over_cap_ = false;
  std::string bytes_;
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

ProcessOutcome wait_with_deadline(const ProcessDescription& description, std::uint64_t limit_seconds,
                                  const StopSignal* stop) {
  const auto stop_raised = [stop] { return stop != nullptr && stop->raised(); };
  if (stop_raised()) return Stopped{};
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

  // The tool starts with default signal handling and nothing blocked, whatever the host has set up, as
  // the leader of a new process group.
  SpawnAttributes attributes;
  sigset_t no_signals;
  sigset_t pipe_signal;
  ::sigemptyset(&no_signals);
  ::sigemptyset(&pipe_signal);
  ::sigaddset(&pipe_signal, SIGPIPE);
  ::posix_spawnattr_setsigmask(attributes.get(), &no_signals);
  ::posix_spawnattr_setsigdefault(attributes.get(), &pipe_signal);
  ::posix_spawnattr_setpgroup(attributes.get(), 0);
  ::posix_spawnattr_setflags(attributes.get(),
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  auto argv = argument_vector(description);
  pid_t pid = 0;
  error_number = ::posix_spawnp(&pid, description.program.c_str(), actions.get(), attributes.get(),
                                argv.data(), environ);
  if (error_number != 0) return SystemError{system_text(error_number)};
  ChildProcess child(pid);
  out.write_end.reset();
  err.write_end.reset();
  const auto deadline = Clock::now() + std::chrono::seconds(limit_seconds);

  // The limit covers the draining too: a process the tool started may hold its output open after it
  // exited, and it is stopped with the tool's group.
  OutputStream stdout_stream(std::move(out.read_end), stdout_cap_bytes, false);
  OutputStream stderr_stream(std::move(err.read_end), stderr_cap_bytes, true);
  bool exited = false;
  for (;;) {
    if (!exited) {
      const int state = child.has_exited();
      if (state < 0) return SystemError{system_text(errno)};
      exited = state > 0;
    }
    if (stdout_stream.over_cap()) {
      child.stop_group();
      return JobFailed{"it wrote more than " + std::to_string(stdout_cap_bytes >> 20) +
                       " MiB to its standard output and was stopped"};
    }
    if (exited && !stdout_stream.open() && !stderr_stream.open()) {
      const int status = child.reap();
      ToolOutput output;
      output.stdout = stdout_stream.take();
      output.stderr = stderr_stream.take();
      output.success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      return output;
    }
    if (stop_raised()) {
      child.stop_group();
      return Stopped{};
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      child.stop_group();
      return TimedOut{};
    }

    const int stop_fd = stop != nullptr ? stop->fd() : -1;
    std::array<pollfd, 4> watched{{{stdout_stream.fd(), POLLIN, 0},
                                   {stderr_stream.fd(), POLLIN, 0},
                                   {exited ? -1 : child.exit_signal(), POLLIN, 0},
                                   {stop_fd, POLLIN, 0}}};
    // Without a descriptor to wake it, the exit or the stop is noticed at the next poll step.
    const bool woken_by_descriptors = child.exit_signal() >= 0 && (stop == nullptr || stop_fd >= 0);
    const auto pause =
        woken_by_descriptors ? deadline - now : std::min<Clock::duration>(poll_step, deadline - now);
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(pause).count();
    const int ready = ::poll(watched.data(), watched.size(),
                             static_cast<int>(std::min<std::int64_t>(milliseconds, 60'000)));
    if (ready < 0 && errno != EINTR) return JobFailed{"couldn't wait for its output: " + system_text(errno)};
    if (stdout_stream.open() && watched[0].revents != 0) stdout_stream.read_some();
    if (stderr_stream.open() && watched[1].revents != 0) stderr_stream.read_some();
  }
}

}  // namespace quorvella::media
