/*
 * Reads ffprobe's JSON report into a ProbeResult and writes that result back as JSON.
 * parse_ffprobe_output takes the duration from format.duration, a string parsed by read_decimal.
 * It takes the size from the first stream holding both width and height as unsigned integers.
 * read_decimal reads strictly: an optional sign, then inf, infinity or nan in any case, or a plain
 * decimal literal. Readings out of range become infinity or zero.
 */
#include "media/ffprobe_report.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/json_reader.h"
#include "media/number_text.h"

namespace quorvella::media {
namespace {

namespace json = core::json;

// A key given twice counts as its last value, as in any JSON object read whole.
const json::Value* member(const json::Value& object, std::string_view key) {
  // Anything but an object has no members, so a missing level of the report reads as absent.
  if (!object.is_object()) return nullptr;
  const json::Value* found = nullptr;
  for (const auto& entry : object.members()) {
    if (entry.key == key) found = &entry.value;
  }
  return found;
}

bool equals_ignoring_case(std::string_view text, std::string_view word) {
  return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
           // Only the text is lowered, so word must already be lower-case.
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t count_digits(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end - from;
}

// Digits with an optional point and fraction (at least one digit in all), then an optional exponent.
bool is_decimal_literal(std::string_view text) {
  std::size_t at = 0;
  const auto whole = count_digits(text, at);
  at += whole;
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    fraction = count_digits(text, ++at);
    at += fraction;
  }
  // Examples: "1.", ".5" and "2e-3" pass; ".", "e5" and "1e+" fail. The caller strips any sign
  // first.
  if (whole + fraction == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const auto exponent = count_digits(text, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  return at == text.size();
}

// Whether a literal that is_decimal_literal accepted lies below 1 in magnitude: the power of ten of
// its first significant digit, plus its exponent (saturated far beyond any double's range), is not
// positive. Decides which way a reading out of range went, whatever the digits and exponent look like.
bool is_below_one(std::string_view literal) {
  const auto exponent_at = std::min(literal.find_first_of("eE"), literal.size());
  const auto mantissa = literal.substr(0, exponent_at);
  const auto point = std::min(mantissa.find('.'), mantissa.size());
  const auto first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return true;
  std::int64_t order = first < point ? static_cast<std::int64_t>(point - first)
                                     : -static_cast<std::int64_t>(first - point - 1);
  constexpr std::int64_t saturation = std::int64_t{1} << 40;
  std::int64_t exponent = 0;
  bool negative_exponent = false;
  for (const char c : literal.substr(std::min(exponent_at + 1, literal.size()))) {
    if (c == '-') negative_exponent = true;
    // Digits stop being added once the exponent reaches 2^40. This keeps the arithmetic from
    // overflowing while staying far beyond any double's range.
    if (is_digit(c) && exponent < saturation) exponent = exponent * 10 + (c - '0');
  }
  // Example: "0.00123e-400" gives -2 - 400 = -402, below one, so zero; "1e400" gives 1 + 400, so
  // infinity.
  order += negative_exponent ? -exponent : exponent;
  return order <= 0;
}

std::optional<std::uint32_t> low_32_bits(const json::Value* value) {
  if (value == nullptr || value->kind() != json::Kind::unsigned_integer) return std::nullopt;
  // Negative and fractional values are refused by the kind check; a larger value keeps only its
  // low 32 bits.
  return static_cast<std::uint32_t>(value->unsigned_integer() & 0xFFFF'FFFFU);
}

}  // namespace

std::optional<double> read_decimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  // The sign is dropped for nan.
  if (equals_ignoring_case(text, "nan")) return std::numeric_limits<double>::quiet_NaN();
  if (!is_decimal_literal(text)) return std::nullopt;

  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large reads as infinity, too small as zero.
    return sign * (is_below_one(text) ? 0.0 : std::numeric_limits<double>::infinity());
  }
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return sign * value;
}

core::Outcome<ProbeResult> parse_ffprobe_output(std::string_view text) {
  auto document = json::parse_document(text);
  if (!document) return core::Failure{"Couldn't parse ffprobe output: " + document.error()};
  const auto& report = document.value();

  ProbeResult result;
  if (const auto* format = member(report, "format")) {
    if (const auto* duration = member(*format, "duration"); duration != nullptr && duration->is_string()) {
      // A duration given as a number rather than a string is ignored, as is one that doesn't read.
      result.duration_sec = read_decimal(duration->string());
    }
  }
  if (const auto* streams = member(report, "streams"); streams != nullptr && streams->is_array()) {
    for (const auto& stream : streams->elements()) {
      const auto width = low_32_bits(member(stream, "width"));
      const auto height = low_32_bits(member(stream, "height"));
      // Streams lacking either dimension are passed over; the first stream with both sets the
      // size.
      if (width && height) {
        result.width = width;
        result.height = height;
        break;
      }
    }
  }
  return result;
}

std::string probe_result_json(const ProbeResult& result) {
  const auto integer = [](const std::optional<std::uint32_t>& value) {
    return value ? std::to_string(*value) : std::string("null");
  };
  // A missing, infinite or NaN duration is written as null. Example: no duration and a 1920 by
  // 1080 stream give {"durationSec":null,"width":1920,"height":1080}.
  const bool finite = result.duration_sec && std::isfinite(*result.duration_sec);
  return "{\"durationSec\":" + (finite ? json_number(*result.duration_sec) : std::string("null")) +
         ",\"width\":" + integer(result.width) + ",\"height\":" + integer(result.height) + "}";
}

}  // namespace quorvella::media
