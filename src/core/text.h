#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvella::core {

// Removes Unicode White_Space characters (ASCII blanks, NEL, no-break space, the
// U+2000 block, line and paragraph separators, ideographic space, ...) from both ends.
std::string_view trim_white_space(std::string_view text);

// Whether one well-formed UTF-8 character is Unicode White_Space.
bool is_white_space_character(std::string_view character);

// Bytes as UTF-8 text, each invalid sequence replaced by U+FFFD (maximal-subpart rule).
std::string utf8_lossy(std::string_view bytes);

// How many characters of a text from outside (a reply body, a tool's error output) a message quotes:
// enough for any real error report, short enough to read and to keep with a clip.
constexpr std::size_t quoted_text_limit = 2000;

// The text when it has at most `limit` characters (code points), else its first `limit` characters
// followed by "… (cut)". Cuts between characters, never inside one.
std::string readable_start(std::string_view text, std::size_t limit = quoted_text_limit);

// Likewise keeping the last `limit` characters, after "(cut) …": for output that ends with what
// went wrong.
std::string readable_end(std::string_view text, std::size_t limit = quoted_text_limit);

}  // namespace quorvella::core
