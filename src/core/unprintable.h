#pragma once

namespace quorvella::core {

// Characters that value descriptions show as \u{...} escapes rather than as themselves: controls,
// format characters, separators and blanks other than the space, private-use and unassigned code
// points, and marks that extend the preceding character.
bool is_shown_escaped(char32_t code) noexcept;

}  // namespace quorvella::core
