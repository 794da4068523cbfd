#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvella::location {

// Reads the whole text as a decimal number: optional sign, digits with an optional point
// (digits on at least one side), optional exponent. No "inf"/"nan", no surrounding blanks.
// Magnitudes beyond the 64-bit range read as infinities, tiny ones as zero.
std::optional<double> read_decimal(std::string_view text);

// The shortest digits that read back as the same value, in positional form (never an exponent).
std::string plain_decimal_text(double value);

}  // namespace quorvella::location
