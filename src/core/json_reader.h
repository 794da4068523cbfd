#pragma once

// A strict JSON reader: one document, positions for every error, integer and float
// literals kept apart, duplicate object keys kept (so records can refuse them),
// nesting limited to 127 levels. Messages follow one wording throughout, e.g.
//   "EOF while parsing a value at line 1 column 0"
//   "trailing characters at line 1 column 12"
//   "invalid type: string \"a\", expected a sequence at line 1 column 20"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"

namespace quorvella::core::json {

inline constexpr std::size_t max_depth = 127;

// Line counted from 1; column = bytes read on that line (an empty document is line 1, column 0).
struct Position {
  std::uint64_t line = 1;
  std::uint64_t column = 0;
};

enum class Kind { null, boolean, unsigned_integer, negative_integer, floating, string, array, object };

struct Member;

class Value {
 public:
  Kind kind() const noexcept { return kind_; }
  bool is_null() const noexcept { return kind_ == Kind::null; }
  bool is_string() const noexcept { return kind_ == Kind::string; }
  bool is_array() const noexcept { return kind_ == Kind::array; }
  bool is_object() const noexcept { return kind_ == Kind::object; }
  // Any number, integer literal or not.
  bool is_number() const noexcept;

  bool boolean() const noexcept { return boolean_; }
  // Integer literals (no fraction, no exponent) that fit: 0..2^64-1 or -2^63..-1.
  // Literals out of both ranges and "-0" read as floating.
  std::uint64_t unsigned_integer() const noexcept { return unsigned_; }
  std::int64_t negative_integer() const noexcept { return negative_; }
  // The number as a 64-bit float, for every number kind.
  double number() const noexcept;
  const std::string& string() const noexcept { return text_; }
  const std::vector<Value>& elements() const noexcept { return elements_; }
  // In document order; a key given twice appears twice.
  const std::vector<Member>& members() const noexcept { return members_; }

  // Where the value's first byte was seen, as a "peek" position (that byte counted).
  Position begin() const noexcept { return begin_; }
  // Just after the value's last byte.
  Position end() const noexcept { return end_; }

  // What a type error says was found: `string "a"`, `integer `5``, `integer `-1``,
  // `floating point `1.5``, `boolean `true``, `null`, `sequence`, `map`.
  std::string unexpected() const;

 private:
  friend class Parser;
  Kind kind_ = Kind::null;
  bool boolean_ = false;
  std::uint64_t unsigned_ = 0;
  std::int64_t negative_ = 0;
  double floating_ = 0;
  std::string text_;
  std::vector<Value> elements_;
  std::vector<Member> members_;
  Position begin_;
  Position end_;
};

struct Member {
  std::string key;
  Position key_end;  // after the key's closing quote and any white space that follows it
  Value value;
};

// Reads exactly one JSON value with only JSON white space around it.
Outcome<Value> parse_document(std::string_view text);

// The first value of a document, with the error for anything but white space after it kept aside.
// A reader of a typed record reports the record's own errors first and then this one, so that
// `{"Title":"x"} Hope this helps` fails on the missing field rather than on the trailing text.
struct LeadingValue {
  Value value;
  std::optional<std::string> trailing_error;  // "trailing characters at line {} column {}"
};
Outcome<LeadingValue> parse_leading_value(std::string_view text);

// " at line {} column {}" appended.
std::string at(std::string_view message, Position position);

// "invalid type: {found}, expected {expected}" (no position).
std::string invalid_type(const Value& found, std::string_view expected);

// "invalid value: {found}, expected {expected}" (no position), e.g. for a number out of a type's range.
std::string invalid_value(const Value& found, std::string_view expected);

// Where a type or value error about `found` is reported: just after a scalar, or just before the
// opening bracket of an array or object (the reader does not step into a container it refuses).
Position found_at(const Value& found);

// ---- Reading fixed records (object form or array form) ----

struct FieldSpec {
  std::string_view name;
  bool optional = false;  // missing or null gives none
  // May also be left out at the end of the array form (the following fields must be so too).
  bool omissible_in_array = false;
};

struct RecordShape {
  std::string_view expected;      // e.g. "struct RawResult"
  std::string_view array_length;  // e.g. "struct RawResult with 4 elements"
  std::span<const FieldSpec> fields;
};

// For each field in declaration order: the value given, or nullptr when an optional field
// is missing or null. Object form: unknown keys skipped, "duplicate field `{}`" at the key,
// "missing field `{}`" after the closing brace. Array form: one element per field, except that
// fields marked omissible_in_array may be left out at the end; too few gives "invalid length {},
// expected {}" after the closing bracket, too many "trailing characters" at the first extra element.
// Anything else: "invalid type: {}, expected {}". Every message carries its position.
Outcome<std::vector<const Value*>> read_record(const Value& value, const RecordShape& shape);

// Typed field readers; messages carry the position found_at() the offending value.
Outcome<std::string> read_string(const Value& value);                          // expected "a string"
Outcome<std::vector<std::string>> read_string_list(const Value& value);        // expected "a sequence"
Outcome<std::optional<std::string>> read_optional_string(const Value* value);  // nullptr or null: none

}  // namespace quorvella::core::json
