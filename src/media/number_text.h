#pragma once

// Number texts handed to the tools and written into replies.

#include <string>
#include <string_view>

namespace quorvella::media {

// Shortest text that reads back as the same value, in plain positional form: no exponent, no trailing
// zeros, no decimal point for a whole number (0.2, 1, 0.3333333333333333, 0.000...01).
std::string plain_decimal(double value);

// Exactly three digits after the decimal point, rounded from the exact stored value (12.500, 0.001).
std::string three_decimals(double value);

// Shortest JSON number text that reads back as the same value; the value must be finite.
std::string json_number(double value);

}  // namespace quorvella::media
