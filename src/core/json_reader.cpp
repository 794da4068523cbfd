/*
 * Turns JSON text into a Value tree with one recursive-descent Parser that holds the cursor, the
 * nesting budget, the last error message and line bookkeeping for positions. parse_value picks a
 * reader from the first non-white-space byte, and readers for arrays and objects call parse_value
 * again for each item. A reader that fails stores a positioned message in error_ and returns
 * false, and every caller passes that false straight up until parse_leading_value turns error_
 * into a Failure. Text after the first value is kept as a separate error, which parse_document
 * turns into a failure and parse_leading_value hands back beside the value.
 */
#include "core/json_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace quorvella::core::json {

// Reads one document byte by byte. Positions are worked out from byte offsets the way the
// messages count them: "current" errors point after the bytes consumed, "peek" errors count
// the byte that was looked at but not taken.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Outcome<LeadingValue> parse_leading_value() {
    LeadingValue leading;
    // On failure the message is already in error_, set by the deepest reader that gave up.
    if (!parse_value(leading.value)) return Failure{std::move(error_)};
    // Any byte left after white space counts as trailing text, reported at a peek position: for "1
    // x" the error is at column 3, which counts the 'x'.
    if (skip_white_space()) {
      fail_at_peek("trailing characters");
      leading.trailing_error = std::move(error_);
    }
    return leading;
  }

 private:
  // The budget is 128 and each opening bracket takes one before it is checked, so 127 nested
  // containers parse and the 128th fails.
  static constexpr std::size_t depth_budget = max_depth + 1;

  std::string_view text_;
  std::size_t index_ = 0;
  // Given back after each container returns, whether or not it parsed, so sibling containers do
  // not add to each other's depth.
  std::size_t remaining_depth_ = depth_budget;
  std::string error_;
  // Line bookkeeping for position_of, advanced lazily as offsets grow.
  std::size_t scanned_ = 0;
  std::uint64_t line_ = 1;
  std::size_t line_start_ = 0;

  Position position_of(std::size_t offset) {
    if (offset < scanned_) {
      scanned_ = 0;
      line_ = 1;
      line_start_ = 0;
    }
    for (; scanned_ < offset; ++scanned_) {
      if (text_[scanned_] == '\n') {
        ++line_;
        line_start_ = scanned_ + 1;
      }
    }
    return {line_, offset - line_start_};
  }
  Position current_position() { return position_of(index_); }
  Position peek_position() { return position_of(std::min(text_.size(), index_ + 1)); }

  bool fail_here(std::string_view message) {
    error_ = at(message, current_position());
    return false;
  }
  bool fail_at_peek(std::string_view message) {
    error_ = at(message, peek_position());
    return false;
  }

  bool at_end() const { return index_ >= text_.size(); }
  // Reads past the end unless at_end() was checked first.
  char peek_byte() const { return text_[index_]; }
  bool next_is_digit() const { return !at_end() && peek_byte() >= '0' && peek_byte() <= '9'; }

  // Skips JSON white space; the next byte, or none at the end of the text.
  std::optional<char> skip_white_space() {
    while (!at_end()) {
      const char byte = peek_byte();
      if (byte != ' ' && byte != '\n' && byte != '\t' && byte != '\r') return byte;
      ++index_;
    }
    return std::nullopt;
  }

  bool parse_value(Value& value) {
    const std::optional<char> next = skip_white_space();
    if (!next) return fail_at_peek("EOF while parsing a value");
    // The first byte has not been taken yet, so begin is a peek position that counts it.
    value.begin_ = peek_position();
    bool parsed = false;
    switch (*next) {
      case 'n':
        ++index_;
        value.kind_ = Kind::null;
        parsed = parse_ident("ull");
        break;
      case 't':
        ++index_;
        value.kind_ = Kind::boolean;
        value.boolean_ = true;
        parsed = parse_ident("rue");
        break;
      case 'f':
        ++index_;
        value.kind_ = Kind::boolean;
        value.boolean_ = false;
        parsed = parse_ident("alse");
        break;
      case '-':
        ++index_;
        parsed = parse_number(false, value);
        break;
      case '"':
        ++index_;
        value.kind_ = Kind::string;
        parsed = parse_string(value.text_);
        break;
      case '[':
      case '{':
        // The count is restored below on every path that gets past this check, so a failed
        // container leaves no mark on the budget.
        if (--remaining_depth_ == 0) return fail_at_peek("recursion limit exceeded");
        ++index_;
        parsed = *next == '[' ? parse_array(value) : parse_object(value);
        ++remaining_depth_;
        break;
      default:
        if (*next >= '0' && *next <= '9') {
          parsed = parse_number(true, value);
          break;
        }
        return fail_at_peek("expected value");
    }
    if (!parsed) return false;
    // Set only on success, just after the value's last byte.
    value.end_ = current_position();
    return true;
  }

  // The caller has already taken the first letter. A wrong byte is reported after it is taken:
  // "nxll" fails with "expected ident" at column 2.
  bool parse_ident(std::string_view rest) {
    for (const char expected : rest) {
      if (at_end()) return fail_here("EOF while parsing a value");
      if (text_[index_++] != expected) return fail_here("expected ident");
    }
    return true;
  }

  // Called after an optional minus sign.
  bool parse_number(bool positive, Value& value) {
    // start includes any minus sign, so the double reader and zero_significand see the whole
    // literal.
    const std::size_t start = positive ? index_ : index_ - 1;
    const std::size_t digits_start = index_;
    if (at_end()) return fail_here("EOF while parsing a value");
    const char first = text_[index_++];
    // A leading zero may not be followed by a digit: "01" fails with "invalid number" at column 2,
    // which counts the second digit.
    if (first == '0') {
      if (next_is_digit()) return fail_at_peek("invalid number");
    } else if (first >= '1' && first <= '9') {
      while (next_is_digit()) ++index_;
    } else {
      return fail_here("invalid number");
    }
    const std::size_t integer_end = index_;
    bool integer = true;
    // A fraction needs at least one digit: "1." ends in an EOF error and "1.x" in "invalid
    // number".
    if (!at_end() && peek_byte() == '.') {
      integer = false;
      ++index_;
      if (!next_is_digit()) {
        return fail_at_peek(at_end() ? "EOF while parsing a value" : "invalid number");
      }
      while (next_is_digit()) ++index_;
    }
    if (!at_end() && (peek_byte() == 'e' || peek_byte() == 'E')) {
      integer = false;
      if (!parse_exponent(start, value)) return false;
      // parse_exponent makes the number floating only when it settles an exponent too long for 32
      // bits; any other exponent is left for read_floating.
      if (value.kind_ == Kind::floating) return true;  // settled while reading the exponent
    }
    // A whole-number literal too big for u64, such as 18446744073709551616, falls through to
    // read_floating and becomes a float.
    if (integer && read_integer(positive, text_.substr(digits_start, integer_end - digits_start), value)) {
      return true;
    }
    return read_floating(start, value);
  }

  // After the digits before 'e'. An exponent too long for 32 bits settles the number on the spot:
  // out of range when it would grow a non-zero number, zero otherwise.
  bool parse_exponent(std::size_t start, Value& value) {
    // Overwrites the 'e' or 'E' that the caller found.
    ++index_;  // 'e' or 'E'
    bool positive_exponent = true;
    if (!at_end() && (peek_byte() == '+' || peek_byte() == '-')) {
      positive_exponent = peek_byte() == '+';
      ++index_;
    }
    if (at_end()) return fail_here("EOF while parsing a value");
    const char first = text_[index_++];
    if (first < '0' || first > '9') return fail_here("invalid number");
    // The sum is checked after each digit and stops growing above 2^31-1, so it cannot overflow 64
    // bits.
    std::int64_t exponent = first - '0';
    while (next_is_digit()) {
      exponent = exponent * 10 + (text_[index_++] - '0');
      if (exponent > std::numeric_limits<std::int32_t>::max()) {
        // A long positive exponent on a non-zero number fails ("1e99999999999"). A long negative
        // one, or any exponent on zero ("1e-99999999999", "0e99999999999"), gives a zero that
        // keeps the literal's sign.
        if (positive_exponent && !zero_significand(start)) return fail_here("number out of range");
        while (next_is_digit()) ++index_;
        value.kind_ = Kind::floating;
        value.floating_ = text_[start] == '-' ? -0.0 : 0.0;
        return true;
      }
    }
    return true;
  }

  // Looks from the literal's first byte up to its 'e' for a digit 1 to 9; signs, points and zeros
  // are skipped.
  bool zero_significand(std::size_t start) const {
    for (std::size_t offset = start; offset < text_.size(); ++offset) {
      const char byte = text_[offset];
      if (byte == 'e' || byte == 'E') break;
      if (byte >= '1' && byte <= '9') return false;
    }
    return true;
  }

  // Integer literals within u64 (or down to -2^63) keep their integer kind.
  static bool read_integer(bool positive, std::string_view digits, Value& value) {
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc{} || end != digits.data() + digits.size()) return false;
    if (positive) {
      value.kind_ = Kind::unsigned_integer;
      value.unsigned_ = magnitude;
      return true;
    }
    constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
    if (magnitude == 0 || magnitude > most_negative) return false;  // "-0" and below -2^63 read as floats
    value.kind_ = Kind::negative_integer;
    // 2^63 cannot be negated as int64, so -9223372036854775808 is set directly to the minimum.
    value.negative_ = magnitude == most_negative ? std::numeric_limits<std::int64_t>::min()
                                                 : -static_cast<std::int64_t>(magnitude);
    return true;
  }

  // Reads the whole literal, sign included. When from_chars reports a range error, grows_past_one
  // tells a number too large (an error) from one too small (a zero with the literal's sign): 1e400
  // fails and 1e-400 gives 0.0.
  bool read_floating(std::size_t start, Value& value) {
    const char* first = text_.data() + start;
    const char* last = text_.data() + index_;
    double number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error == std::errc::result_out_of_range) {
      if (grows_past_one(text_.substr(start, index_ - start))) return fail_here("number out of range");
      number = *first == '-' ? -0.0 : 0.0;
    } else if (error != std::errc{} || end != last) {
      return fail_here("invalid number");
    }
    value.kind_ = Kind::floating;
    value.floating_ = number;
    return true;
  }

  // Whether a literal that does not fit a double is at least 1 in magnitude (so it overflowed
  // rather than underflowed): the power of ten of its first significant digit is not negative.
  static bool grows_past_one(std::string_view literal) {
    // power is the place value, as a power of ten, of the first non-zero digit. In "123.4e5" the
    // '1' gives 0 and the '2' and '3' raise it to 2, then the exponent adds 5 to make 7. In
    // "0.004e3" the fraction zeros lower it to -2 and the '4' makes it -3, and -3 plus 3 gives 0,
    // which counts as at least 1.
    std::int64_t power = 0;
    bool found = false;
    bool in_fraction = false;
    std::size_t offset = 0;
    for (; offset < literal.size(); ++offset) {
      const char byte = literal[offset];
      if (byte == '-') continue;
      if (byte == '.') {
        in_fraction = true;
        continue;
      }
      if (byte == 'e' || byte == 'E') break;
      if (!found && byte != '0') {
        found = true;
        power = in_fraction ? power - 1 : 0;
      } else if (found && !in_fraction) {
        ++power;
      } else if (!found && in_fraction) {
        --power;
      }
    }
    if (!found) return false;
    std::int64_t exponent = 0;
    bool negative_exponent = false;
    // Starts after the 'e'; when there is no exponent, offset is already at the end and the loop
    // does not run.
    for (++offset; offset < literal.size(); ++offset) {
      const char byte = literal[offset];
      if (byte == '-') negative_exponent = true;
      if (byte < '0' || byte > '9') continue;
      // Digits stop adding once past 10^12, which keeps the sum within int64 however long the
      // exponent is.
      if (exponent < 1'000'000'000'000) exponent = exponent * 10 + (byte - '0');
    }
    return power + (negative_exponent ? -exponent : exponent) >= 0;
  }

  // After the opening quote.
  bool parse_string(std::string& text) {
    text.clear();
    // Runs of plain bytes are copied in one append each; the loop stops at a quote, a backslash or
    // a raw control byte.
    std::size_t run_start = index_;
    while (true) {
      while (!at_end()) {
        const auto byte = static_cast<unsigned char>(peek_byte());
        if (byte == '"' || byte == '\\' || byte < 0x20) break;
        ++index_;
      }
      if (at_end()) return fail_here("EOF while parsing a string");
      text.append(text_.substr(run_start, index_ - run_start));
      const char byte = text_[index_++];
      if (byte == '"') {
        // The check runs on the decoded text once the closing quote is read, so it covers raw
        // bytes and escape output together, and a failure is reported after that quote.
        if (!valid_utf8(text)) return fail_here("invalid unicode code point");
        return true;
      }
      if (byte != '\\') return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
      if (!parse_escape(text)) return false;
      run_start = index_;
    }
  }

  bool parse_escape(std::string& text) {
    if (at_end()) return fail_here("EOF while parsing a string");
    switch (text_[index_++]) {
      case '"':
        text += '"';
        return true;
      case '\\':
        text += '\\';
        return true;
      case '/':
        text += '/';
        return true;
      case 'b':
        text += '\b';
        return true;
      case 'f':
        text += '\f';
        return true;
      case 'n':
        text += '\n';
        return true;
      case 'r':
        text += '\r';
        return true;
      case 't':
        text += '\t';
        return true;
      case 'u':
        return parse_unicode_escape(text);
      default:
        return fail_here("invalid escape");
    }
  }

  bool parse_unicode_escape(std::string& text) {
    std::uint32_t first = 0;
    if (!read_hex(first)) return false;
    // A trailing surrogate on its own is refused here.
    if (first >= 0xDC00 && first <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    if (first < 0xD800 || first > 0xDBFF) {
      append_utf8(first, text);
      return true;
    }
    for (const char expected : {'\\', 'u'}) {
      if (at_end()) return fail_here("EOF while parsing a string");
      if (text_[index_++] != expected) return fail_here("unexpected end of hex escape");
    }
    std::uint32_t second = 0;
    if (!read_hex(second)) return false;
    if (second < 0xDC00 || second > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    append_utf8(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00), text);
    return true;
  }

  bool read_hex(std::uint32_t& code) {
    // With fewer than four bytes left, the cursor jumps to the end so that the EOF error points at
    // the end of the text.
    if (text_.size() - index_ < 4) {
      index_ = text_.size();
      return fail_here("EOF while parsing a string");
    }
    const std::string_view digits = text_.substr(index_, 4);
    index_ += 4;
    code = 0;
    for (const char digit : digits) {
      std::uint32_t nibble = 0;
      if (digit >= '0' && digit <= '9') {
        nibble = static_cast<std::uint32_t>(digit - '0');
      } else if (digit >= 'a' && digit <= 'f') {
        nibble = static_cast<std::uint32_t>(digit - 'a' + 10);
      } else if (digit >= 'A' && digit <= 'F') {
        nibble = static_cast<std::uint32_t>(digit - 'A' + 10);
      } else {
        return fail_here("invalid escape");
      }
      code = code * 16 + nibble;
    }
    return true;
  }

  // Writes 1 to 4 bytes by size of the code: 0xE9 becomes 0xC3 0xA9.
  static void append_utf8(std::uint32_t code, std::string& text) {
    const auto byte = [](std::uint32_t bits) { return static_cast<char>(bits); };
    if (code < 0x80) {
      text += byte(code);
    } else if (code < 0x800) {
      text += byte(0xC0 | (code >> 6));
      text += byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      text += byte(0xE0 | (code >> 12));
      text += byte(0x80 | ((code >> 6) & 0x3F));
      text += byte(0x80 | (code & 0x3F));
    } else {
      text += byte(0xF0 | (code >> 18));
      text += byte(0x80 | ((code >> 12) & 0x3F));
      text += byte(0x80 | ((code >> 6) & 0x3F));
      text += byte(0x80 | (code & 0x3F));
    }
  }

  static bool valid_utf8(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
      const auto lead = static_cast<unsigned char>(text[offset]);
      if (lead < 0x80) {
        ++offset;
        continue;
      }
      std::size_t length = 0;
      unsigned char low = 0x80;
      unsigned char high = 0xBF;
      // The narrower bounds for the second byte refuse overlong forms (also C0 and C1), surrogates
      // (after ED) and anything above U+10FFFF (after F4, and leads from F5 up); a sequence cut
      // short by the end of the text is refused too.
      if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
      } else {
        return false;
      }
      if (text.size() - offset < length) return false;
      for (std::size_t index = 1; index < length; ++index) {
        const auto byte = static_cast<unsigned char>(text[offset + index]);
        if (index == 1 ? (byte < low || byte > high) : (byte < 0x80 || byte > 0xBF)) return false;
      }
      offset += length;
    }
    return true;
  }

  // What stands before the next element or member of a list or an object.
  enum class Step { item, closed, failed };

  // Reads the closing bracket, or (after the first item) the separating comma; on `item`, `next`
  // holds the item's first byte, not yet read.
  Step step_to_item(bool& first, char close, std::string_view eof_message, std::string_view expected_message,
                    std::optional<char>& next) {
    // `first` is passed by reference and cleared on the first item, so only later items need a
    // comma. "[]" closes on the first call, and "[1,]" fails with "trailing comma" at column 4.
    next = skip_white_space();
    if (!next) {
      fail_at_peek(eof_message);
      return Step::failed;
    }
    if (*next == close) {
      ++index_;
      return Step::closed;
    }
    if (first) {
      first = false;
      return Step::item;
    }
    if (*next != ',') {
      fail_at_peek(expected_message);
      return Step::failed;
    }
    ++index_;
    next = skip_white_space();
    if (!next) {
      fail_at_peek("EOF while parsing a value");
      return Step::failed;
    }
    if (*next == close) {
      fail_at_peek("trailing comma");
      return Step::failed;
    }
    return Step::item;
  }

  // After the opening bracket.
  bool parse_array(Value& value) {
    value.kind_ = Kind::array;
    bool first = true;
    std::optional<char> next;
    while (true) {
      const Step step = step_to_item(first, ']', "EOF while parsing a list", "expected `,` or `]`", next);
      if (step != Step::item) return step == Step::closed;
      // The element is added before it is parsed, so parse_value fills it where it stands.
      value.elements_.emplace_back();
      if (!parse_value(value.elements_.back())) return false;
    }
  }

  // After the opening brace.
  bool parse_object(Value& value) {
    value.kind_ = Kind::object;
    bool first = true;
    std::optional<char> next;
    while (true) {
      const Step step = step_to_item(first, '}', "EOF while parsing an object", "expected `,` or `}`", next);
      if (step != Step::item) return step == Step::closed;
      if (*next != '"') return fail_at_peek("key must be a string");
      ++index_;
      // Each key gets its own Member, even a repeated one, which leaves duplicates for read_record
      // to find.
      Member& member = value.members_.emplace_back();
      if (!parse_string(member.key)) return false;
      next = skip_white_space();
      // Recorded after the white space that follows the key, before the colon is checked, so a
      // duplicate-field error points there.
      member.key_end = current_position();
      if (!next) return fail_at_peek("EOF while parsing an object");
      if (*next != ':') return fail_at_peek("expected `:`");
      ++index_;
      if (!parse_value(member.value)) return false;
    }
  }
};

Outcome<Value> parse_document(std::string_view text) {
  auto leading = Parser(text).parse_leading_value();
  if (!leading) return leading.failure();
  // Reached only when the value itself parsed, so errors inside the value come before trailing
  // text.
  if (leading.value().trailing_error) return Failure{*std::move(leading).value().trailing_error};
  return std::move(std::move(leading).value().value);
}

Outcome<LeadingValue> parse_leading_value(std::string_view text) {
  return Parser(text).parse_leading_value();
}

std::string at(std::string_view message, Position position) {
  std::string text(message);
  text.append(" at line ").append(std::to_string(position.line));
  text.append(" column ").append(std::to_string(position.column));
  return text;
}

}  // namespace quorvella::core::json
