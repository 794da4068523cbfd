/*
 * Guards and performs the page's file writes. WritePermit holds at most one path, granted by the
 * answer of the latest save dialog and used up by take(). write_file_atomically puts the contents
 * on disk through a hidden temporary file beside the target, which is synced and then renamed over
 * it. The permit and the writer share no state.
 */
#include "shell/file_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/file_descriptor.h"

namespace quorvella::shell {
namespace {

using core::FileDescriptor;

std::string failure_text(std::string_view path, int error) {
  return "Couldn't write " + std::string(path) + ": " + std::strerror(error);
}

// The process's file-creation mask, read without changing it (umask() would, for every thread).
mode_t creation_mask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The line reads like "Umask:\t0022"; stoul skips the tab and parses octal, giving 022, the
    // same value assumed when the line is missing.
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

}  // namespace

// Numbers only grow from 1, so answer_dialog turns away any answer still carrying an earlier
// dialog's number.
std::uint64_t WritePermit::open_dialog() {
  path_.reset();
  awaiting_answer_ = true;
  return ++last_dialog_;
}

void WritePermit::answer_dialog(std::uint64_t dialog, std::optional<std::string> chosen) {
  if (!awaiting_answer_ || dialog != last_dialog_) return;
  awaiting_answer_ = false;
  path_ = std::move(chosen);
}

void WritePermit::revoke() {
  path_.reset();
  awaiting_answer_ = false;
}

bool WritePermit::take(std::string_view path) {
  // A plain string comparison: a path spelled differently, with a trailing slash for example, is
  // refused even if it names the same file.
  if (!path_ || *path_ != path) return false;
  path_.reset();
  return true;
}

std::string write_refused_message(std::string_view path) {
  return "Writing to " + std::string(path) +
         " is not allowed: only the file just chosen in the save dialog can be written.";
}

core::Outcome<bool> write_file_atomically(const std::string& path, std::string_view contents) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  if (!target.is_absolute() || !target.has_filename()) {
    return core::Failure{"Couldn't write " + path + ": not an absolute file path"};
  }
  // With mask 022 a new file gets 0644; an existing file keeps all its permission bits, special
  // ones included.
  mode_t mode = 0666 & ~creation_mask();
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return core::Failure{failure_text(path, EISDIR)};
    mode = existing.st_mode & 07777;
  }

  // Appended piece by piece: GCC 12 warns (-Wrestrict, a false positive) on "." + std::string, which
  // inserts at the front.
  std::string hidden_name = ".";
  // For /a/b/report.txt the template is /a/b/.report.txt.XXXXXX and mkostemp fills in the X's; the
  // same folder keeps the rename on one file system.
  hidden_name += target.filename().native();
  hidden_name += ".XXXXXX";
  std::string pattern = (target.parent_path() / hidden_name).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) return core::Failure{failure_text(path, errno)};
  const std::string temporary(name.data());
  auto fail = [&](int error) {
    ::unlink(temporary.c_str());
    return core::Failure{failure_text(path, error)};
  };

  for (std::size_t written = 0; written < contents.size();) {
    const ssize_t n = ::write(fd.get(), contents.data() + written, contents.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  // mkostemp creates the file with mode 0600, so the intended mode is set before the file takes
  // the target's name.
  if (::fchmod(fd.get(), mode) != 0) return fail(errno);
  // Synced, then closed with the close result checked, before the rename; fail() removes the
  // temporary file on any error.
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (fd.close() != 0) return fail(errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(errno);
  return true;
}

}  // namespace quorvella::shell
