#include "location/decimal_number.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>
#include <vector>

namespace quorvella::location {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct DecimalShape {
  bool valid = false;
  bool negative = false;
  bool all_zero = true;
  // Decimal exponent of the first significant digit, as in 0.d * 10^order; only meaningful
  // when the mantissa is not all zeros.
  std::int64_t order = 0;
};

// Checks the grammar and notes enough about the value to settle an out-of-range reading.
DecimalShape shape_of(std::string_view text) {
  DecimalShape shape;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) shape.negative = text[i++] == '-';
  std::size_t integer_digits = 0;
  std::int64_t leading_zeros_after_point = 0;
  std::int64_t significant_integer_digits = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    ++integer_digits;
    if (text[i] != '0' || !shape.all_zero) {
      shape.all_zero = false;
      ++significant_integer_digits;
    }
  }
  std::size_t fraction_digits = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i) {
      ++fraction_digits;
      if (shape.all_zero) {
        if (text[i] == '0') {
          ++leading_zeros_after_point;
        } else {
          shape.all_zero = false;
        }
      }
    }
  }
  if (integer_digits + fraction_digits == 0) return shape;
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    const std::size_t exponent_start = i;
    constexpr std::int64_t saturation = std::int64_t{1} << 40;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      if (exponent < saturation) exponent = exponent * 10 + (text[i] - '0');
    }
    if (i == exponent_start) return shape;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return shape;
  shape.valid = true;
  shape.order = significant_integer_digits > 0 ? significant_integer_digits + exponent
                                               : exponent - leading_zeros_after_point;
  return shape;
}

}  // namespace

std::optional<double> read_decimal(std::string_view text) {
  const DecimalShape shape = shape_of(text);
  if (!shape.valid) return std::nullopt;
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    const double magnitude = shape.order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return shape.negative ? -magnitude : magnitude;
  }
  if (result.ec != std::errc{} || result.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string plain_decimal_text(double value) {
  // The largest doubles need over 300 digits in positional form.
  std::vector<char> buffer(400);
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace quorvella::location
