/*
 * Describes values for error messages: unexpected() names a value's kind and content, invalid_type
 * and invalid_value build the messages from it, and found_at picks where they are reported.
 * float_text and quoted format the float and string contents in those descriptions. number() gives
 * every numeric kind as a double.
 */
#include <charconv>
#include <cstdio>
#include <string>

#include "core/json_reader.h"
#include "core/unprintable.h"

namespace quorvella::core::json {
namespace {

// Shortest digits that read back as the same double, written positionally (never with an
// exponent) and with ".0" when there is no fraction part: 10.0, 20.5, 0.0000001, -0.0.
std::string float_text(double number) {
  char buffer[64];
  // Shortest scientific form, e.g. 20.5 as "2.05e+01"; the mantissa digits and exponent are then
  // set out positionally below.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::string text;
  std::size_t offset = 0;
  if (scientific.front() == '-') {
    text += '-';
    offset = 1;
  }
  const std::size_t exponent_mark = scientific.find('e');
  std::string digits;
  for (std::size_t index = offset; index < exponent_mark; ++index) {
    if (scientific[index] != '.') digits += scientific[index];
  }
  int exponent = 0;
  const std::string_view exponent_text = scientific.substr(exponent_mark + 1);
  std::from_chars(exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
                  exponent_text.data() + exponent_text.size(), exponent);
  // 1e-7 ("1e-07") becomes "0." plus six zeros plus "1", giving 0.0000001.
  if (exponent < 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += digits;
  } else if (digits.size() <= static_cast<std::size_t>(exponent) + 1) {
    text += digits;
    text.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
    text += ".0";
  } else {
    text += digits.substr(0, static_cast<std::size_t>(exponent) + 1);
    text += '.';
    text += digits.substr(static_cast<std::size_t>(exponent) + 1);
  }
  return text;
}

// Decodes one well-formed UTF-8 sequence (strings from the reader are always well formed).
char32_t next_code_point(std::string_view text, std::size_t& offset) {
  const auto lead = static_cast<unsigned char>(text[offset++]);
  if (lead < 0x80) return lead;
  // The lead's high bits give the number of continuation bytes, and the mask keeps its payload
  // bits: 0x1F for two-byte forms, 0x0F for three, 0x07 for four. The loop stops at the end of the
  // text.
  const int continuation = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t code = lead & (0x3Fu >> continuation);
  for (int index = 0; index < continuation && offset < text.size(); ++index) {
    code = (code << 6) | (static_cast<unsigned char>(text[offset++]) & 0x3Fu);
  }
  return code;
}

// The text quoted with escapes for quotes, backslashes and characters that don't show as
// themselves: "a\"b\n\u{1b}\u{a0}".
std::string quoted(std::string_view text) {
  std::string result = "\"";
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    const char32_t code = next_code_point(text, offset);
    switch (code) {
      case U'"':
        result += "\\\"";
        break;
      case U'\\':
        result += "\\\\";
        break;
      case U'\n':
        result += "\\n";
        break;
      case U'\r':
        result += "\\r";
        break;
      case U'\t':
        result += "\\t";
        break;
      case U'\0':
        result += "\\0";
        break;
      default:
        if (is_shown_escaped(code)) {
          char escape[16];
          std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(code));
          result += escape;
        } else {
          result.append(text.substr(start, offset - start));
        }
    }
  }
  result += '"';
  return result;
}

}  // namespace

bool Value::is_number() const noexcept {
  return kind_ == Kind::unsigned_integer || kind_ == Kind::negative_integer || kind_ == Kind::floating;
}

double Value::number() const noexcept {
  switch (kind_) {
    case Kind::unsigned_integer:
      // Integers above 2^53 may lose precision in the conversion.
      return static_cast<double>(unsigned_);
    case Kind::negative_integer:
      return static_cast<double>(negative_);
    case Kind::floating:
      return floating_;
    // Non-numbers give 0.
    default:
      return 0;
  }
}

std::string Value::unexpected() const {
  switch (kind_) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return boolean_ ? "boolean `true`" : "boolean `false`";
    case Kind::unsigned_integer:
      return "integer `" + std::to_string(unsigned_) + "`";
    case Kind::negative_integer:
      return "integer `" + std::to_string(negative_) + "`";
    case Kind::floating:
      return "floating point `" + float_text(floating_) + "`";
    case Kind::string:
      return "string " + quoted(text_);
    case Kind::array:
      return "sequence";
    case Kind::object:
      return "map";
  }
  return {};
}

std::string invalid_type(const Value& found, std::string_view expected) {
  std::string message = "invalid type: " + found.unexpected() + ", expected ";
  message.append(expected);
  return message;
}

std::string invalid_value(const Value& found, std::string_view expected) {
  std::string message = "invalid value: " + found.unexpected() + ", expected ";
  message.append(expected);
  return message;
}

Position found_at(const Value& found) {
  // begin() counts a container's opening bracket, so one column back puts the report just before
  // it: for "[1]" at the start of a line, column 0.
  if (found.is_array() || found.is_object()) return {found.begin().line, found.begin().column - 1};
  return found.end();
}

}  // namespace quorvella::core::json
