/*
 * Turns one extension into a case-blind glob for a file-chooser filter, one bracket per ASCII
 * letter, after dropping a leading dot, so ".MP4" gives the same pattern as "mp4".
 */
#include "shell/file_filters.h"

namespace quorvella::shell {

std::string case_insensitive_pattern(std::string_view extension) {
  if (extension.starts_with('.')) extension.remove_prefix(1);
  if (extension.empty() || extension == "*") return "*";
  std::string pattern = "*.";
  for (const char c : extension) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (lower || upper) {
      // ASCII capitals sit 32 below their small letters, so 'P' gives small 'p' and the bracket
      // "[pP]"; bytes outside ASCII fall through to the last branch unchanged.
      const char small = lower ? c : static_cast<char>(c + 32);
      pattern += '[';
      pattern += small;
      pattern += static_cast<char>(small - 32);
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      // Glob characters in an extension are taken literally.
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

}  // namespace quorvella::shell
