#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvella::core {

// Length of the standard, padded Base64 text of `byte_count` bytes.
constexpr std::size_t base64_length(std::size_t byte_count) { return (byte_count + 2) / 3 * 4; }

// Appends the bytes in standard Base64 (A-Z, a-z, 0-9, "+", "/"), padded with "=", no line breaks.
void append_base64(std::string_view bytes, std::string& out);

inline std::string base64(std::string_view bytes) {
  std::string text;
  append_base64(bytes, text);
  return text;
}

}  // namespace quorvella::core
