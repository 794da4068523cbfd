#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/outcome.h"

namespace quorvella::shell {

// The page's one write right: the path that the save dialog returned last. Each write uses it
// up; a cancelled dialog or a new one replaces it.
class WritePermit {
 public:
  // A save dialog opens: the right held so far ends, and only this dialog's answer may grant the next.
  // Gives the number its answer is given with.
  std::uint64_t open_dialog();
  // The answer of dialog `dialog`: the chosen path, or none. It changes nothing once a later dialog has
  // opened or the right was revoked while the dialog was open: the page that asked has gone.
  void answer_dialog(std::uint64_t dialog, std::optional<std::string> chosen);
  // The page went away: the right ends, and so does what its open dialog could grant.
  void revoke();
  // True (and the right is used up) when `path` is the granted one, compared exactly.
  bool take(std::string_view path);

 private:
  std::optional<std::string> path_;
  std::uint64_t last_dialog_ = 0;
  bool awaiting_answer_ = false;  // last_dialog_ may still grant
};

// The refusal of a write outside the permit.
std::string write_refused_message(std::string_view path);

// Writes the whole of `contents` to a new file beside `path` and renames it over `path`, so a
// failed write never leaves a truncated file. The new file gets the mode of the file it replaces,
// or the usual mode for a new file.
core::Outcome<bool> write_file_atomically(const std::string& path, std::string_view contents);

}  // namespace quorvella::shell
