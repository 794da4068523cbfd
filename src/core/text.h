#pragma once

#include <string>
#include <string_view>

namespace quorvella::core {

// Removes Unicode White_Space characters (ASCII blanks, NEL, no-break space, the
// U+2000 block, line and paragraph separators, ideographic space, ...) from both ends.
std::string_view trim_white_space(std::string_view text);

// Bytes as UTF-8 text, each invalid sequence replaced by U+FFFD (maximal-subpart rule).
std::string utf8_lossy(std::string_view bytes);

}  // namespace quorvella::core
