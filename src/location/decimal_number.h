#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvella::location {

// Reads the whole text as a decimal number: optional sign, digits with an optional point
// (digits on at least one side), optional exponent. No "inf"/"nan", no surrounding blanks.
// Magnitudes beyond the 64-bit range read as infinities, tiny ones as zero.
std::optional<double> read_decimal(std::string_view text);

// Reads a decimal number handed over a character at a time, as read_decimal reads the whole text, in
// bounded memory however long the text: past the digits that can settle a double's rounding, only
// whether any further digit is non-zero is kept.
class DecimalReader {
 public:
  void push(char c);
  std::optional<double> value() const;

 private:
  enum class Part { start, integer, fraction, exponent_sign, exponent, invalid };
  void take_mantissa_digit(char digit, bool in_fraction);

  Part part_ = Part::start;
  bool negative_ = false;
  bool any_mantissa_digit_ = false;
  std::string significant_;      // the first significant digits
  bool nonzero_beyond_ = false;  // a non-zero digit after them
  std::int64_t integer_significant_ = 0;
  std::int64_t fraction_zeros_ = 0;  // zeros between the point and the first significant digit
  bool exponent_negative_ = false;
  bool any_exponent_digit_ = false;
  std::int64_t exponent_ = 0;
};

// The shortest digits that read back as the same value, in positional form (never an exponent).
std::string plain_decimal_text(double value);

}  // namespace quorvella::location
