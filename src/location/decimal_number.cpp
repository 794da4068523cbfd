#include "location/decimal_number.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace quorvella::location {

namespace {

struct DecimalShape {
  bool valid = false;
  bool negative = false;
  // Decimal exponent of the first significant digit, as in 0.d * 10^order (all-zero mantissas
  // never read out of range, so their order does not matter).
  std::int64_t order = 0;
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool at_end() const { return position_ == text_.size(); }

  // Takes one of the given characters, if next; gives it, or '\0'.
  char take_any(std::string_view choices) {
    if (at_end() || choices.find(text_[position_]) == std::string_view::npos) return '\0';
    return text_[position_++];
  }

  // Takes a run of digits; gives how many, and how many of them led with zeros.
  std::pair<std::int64_t, std::int64_t> take_digits() {
    std::int64_t count = 0;
    std::int64_t leading_zeros = 0;
    for (; !at_end() && text_[position_] >= '0' && text_[position_] <= '9'; ++position_, ++count) {
      if (text_[position_] == '0' && leading_zeros == count) ++leading_zeros;
    }
    return {count, leading_zeros};
  }

  // Takes a run of digits as a value that stops growing far beyond any double's exponent.
  std::optional<std::int64_t> take_exponent_digits() {
    constexpr std::int64_t saturation = std::int64_t{1} << 40;
    std::int64_t value = 0;
    const std::size_t start = position_;
    for (; !at_end() && text_[position_] >= '0' && text_[position_] <= '9'; ++position_) {
      if (value < saturation) value = value * 10 + (text_[position_] - '0');
    }
    if (position_ == start) return std::nullopt;
    return value;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// Checks the grammar and notes enough about the value to settle an out-of-range reading.
DecimalShape shape_of(std::string_view text) {
  DecimalShape shape;
  Scanner scanner(text);
  shape.negative = scanner.take_any("+-") == '-';
  const auto [integer_digits, integer_zeros] = scanner.take_digits();
  std::int64_t fraction_digits = 0;
  std::int64_t fraction_zeros = 0;
  if (scanner.take_any(".") != '\0') std::tie(fraction_digits, fraction_zeros) = scanner.take_digits();
  if (integer_digits + fraction_digits == 0) return shape;
  std::int64_t exponent = 0;
  if (scanner.take_any("eE") != '\0') {
    const bool exponent_negative = scanner.take_any("+-") == '-';
    const auto digits = scanner.take_exponent_digits();
    if (!digits) return shape;
    exponent = exponent_negative ? -*digits : *digits;
  }
  if (!scanner.at_end()) return shape;
  shape.valid = true;
  const std::int64_t significant_integer_digits = integer_digits - integer_zeros;
  shape.order =
      significant_integer_digits > 0 ? significant_integer_digits + exponent : exponent - fraction_zeros;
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
