#pragma once

#include <string>
#include <string_view>

namespace quorvella::shell {

// A file-name pattern for an extension that matches in any letter case, since the toolkit's
// patterns are case-sensitive: "mp4" -> "*.[mM][pP]4" (so CLIP.MP4 shows too); "*" -> "*".
std::string case_insensitive_pattern(std::string_view extension);

}  // namespace quorvella::shell
