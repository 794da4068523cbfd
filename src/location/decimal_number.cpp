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

// Exponents stop growing here, far beyond any double's range.
constexpr std::int64_t exponent_saturation = std::int64_t{1} << 40;

// Digits enough to settle the rounding of any decimal to a double (at most 767 significant digits
// matter), with room to spare.
constexpr std::size_t settling_digits = 800;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
    for (; !at_end() && is_digit(text_[position_]); ++position_, ++count) {
      if (text_[position_] == '0' && leading_zeros == count) ++leading_zeros;
    }
    return {count, leading_zeros};
  }

  // Takes a run of digits as a value that stops growing far beyond any double's exponent.
  std::optional<std::int64_t> take_exponent_digits() {
    std::int64_t value = 0;
    const std::size_t start = position_;
    for (; !at_end() && is_digit(text_[position_]); ++position_) {
      if (value < exponent_saturation) value = value * 10 + (text_[position_] - '0');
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

void DecimalReader::push(char c) {
  const bool sign = c == '+' || c == '-';
  const bool exponent_mark = c == 'e' || c == 'E';
  switch (part_) {
    case Part::start:
      if (sign) {
        negative_ = c == '-';
        part_ = Part::integer;
        return;
      }
      [[fallthrough]];
    case Part::integer:
      if (is_digit(c)) {
        part_ = Part::integer;
        take_mantissa_digit(c, false);
      } else if (c == '.') {
        part_ = Part::fraction;
      } else {
        part_ = exponent_mark ? Part::exponent_sign : Part::invalid;
      }
      return;
    case Part::fraction:
      if (is_digit(c)) {
        take_mantissa_digit(c, true);
      } else {
        part_ = exponent_mark ? Part::exponent_sign : Part::invalid;
      }
      return;
    case Part::exponent_sign:
      part_ = Part::exponent;
      if (sign) {
        exponent_negative_ = c == '-';
        return;
      }
      [[fallthrough]];
    case Part::exponent:
      if (!is_digit(c)) {
        part_ = Part::invalid;
        return;
      }
      any_exponent_digit_ = true;
      if (exponent_ < exponent_saturation) exponent_ = exponent_ * 10 + (c - '0');
      return;
    case Part::invalid:
      return;
  }
}

void DecimalReader::take_mantissa_digit(char digit, bool in_fraction) {
  any_mantissa_digit_ = true;
  if (significant_.empty() && digit == '0') {
    if (in_fraction) ++fraction_zeros_;
    return;
  }
  if (!in_fraction) ++integer_significant_;
  if (significant_.size() < settling_digits) {
    significant_ += digit;
  } else if (digit != '0') {
    nonzero_beyond_ = true;
  }
}

std::optional<double> DecimalReader::value() const {
  const bool exponent_complete =
      part_ != Part::exponent_sign && (part_ != Part::exponent || any_exponent_digit_);
  if (part_ == Part::invalid || !any_mantissa_digit_ || !exponent_complete) return std::nullopt;
  if (significant_.empty()) return read_decimal(negative_ ? "-0" : "0");
  // The same value written short: 0.<digits>e<order>, where order places the first significant digit.
  const std::int64_t exponent = exponent_negative_ ? -exponent_ : exponent_;
  const std::int64_t order =
      integer_significant_ > 0 ? integer_significant_ + exponent : exponent - fraction_zeros_;
  std::string text = negative_ ? "-0." : "0.";
  text += significant_;
  if (nonzero_beyond_) text += '1';
  text += 'e' + std::to_string(order);
  return read_decimal(text);
}

std::string plain_decimal_text(double value) {
  // The largest doubles need over 300 digits in positional form.
  std::vector<char> buffer(400);
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace quorvella::location
