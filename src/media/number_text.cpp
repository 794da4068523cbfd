#include "media/number_text.h"

#include <array>
#include <charconv>

namespace quorvella::media {
namespace {

// Room for the longest fixed-point double: about 310 integer digits or 330 fraction digits.
using NumberBuffer = std::array<char, 400>;

template <class... Format>
std::string format_double(double value, Format... format) {
  NumberBuffer buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string plain_decimal(double value) { return format_double(value, std::chars_format::fixed); }

std::string three_decimals(double value) { return format_double(value, std::chars_format::fixed, 3); }

std::string json_number(double value) { return format_double(value); }

std::string base64(std::string_view bytes) {
  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t index = 0;
  for (; index + 3 <= bytes.size(); index += 3) {
    const auto group = static_cast<unsigned>(static_cast<unsigned char>(bytes[index])) << 16 |
                       static_cast<unsigned>(static_cast<unsigned char>(bytes[index + 1])) << 8 |
                       static_cast<unsigned>(static_cast<unsigned char>(bytes[index + 2]));
    text += alphabet[group >> 18 & 63];
    text += alphabet[group >> 12 & 63];
    text += alphabet[group >> 6 & 63];
    text += alphabet[group & 63];
  }
  const auto rest = bytes.size() - index;
  if (rest > 0) {
    auto group = static_cast<unsigned>(static_cast<unsigned char>(bytes[index])) << 16;
    if (rest == 2) group |= static_cast<unsigned>(static_cast<unsigned char>(bytes[index + 1])) << 8;
    text += alphabet[group >> 18 & 63];
    text += alphabet[group >> 12 & 63];
    text += rest == 2 ? alphabet[group >> 6 & 63] : '=';
    text += '=';
  }
  return text;
}

}  // namespace quorvella::media
