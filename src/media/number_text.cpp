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

}  // namespace quorvella::media
