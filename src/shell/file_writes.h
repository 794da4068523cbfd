#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/outcome.h"

namespace quorvella::shell {

// The page's one write right: the path that the save dialog returned last. Each write uses it
// up; a cancelled dialog or a new one replaces it.
class WritePermit {
 public:
  void grant(std::string path) { path_ = std::move(path); }
  void revoke() { path_.reset(); }
  // True (and the right is used up) when `path` is the granted one, compared exactly.
  bool take(std::string_view path);

 private:
  std::optional<std::string> path_;
};

// The refusal of a write outside the permit.
std::string write_refused_message(std::string_view path);

// Writes the whole of `contents` to a new file beside `path` and renames it over `path`, so a
// failed write never leaves a truncated file. The new file gets the mode of the file it replaces,
// or the usual mode for a new file.
core::Outcome<bool> write_file_atomically(const std::string& path, std::string_view contents);

}  // namespace quorvella::shell
