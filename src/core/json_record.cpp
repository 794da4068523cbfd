/*
 * Matches a parsed Value against a fixed list of named fields, taking either an object keyed by
 * field name or an array in field order. read_record hands back pointers into the Value, one per
 * field in declaration order, with nullptr for an optional field that is missing or null; the
 * Value must outlive them. The typed readers then turn single values into strings, each type error
 * carrying the position found_at gives.
 */
#include <string>

#include "core/json_reader.h"

namespace quorvella::core::json {
namespace {

Failure failure_at(std::string_view message, Position position) { return Failure{at(message, position)}; }

// With three fields where only the last may be left out, a two-element array leaves the third
// nullptr. If the second field may not be left out, a one-element array fails with "invalid length
// 1, expected …" after the closing bracket. Fields that may be left out only count as such when
// nothing follows them.
Outcome<std::vector<const Value*>> read_array_form(const Value& value, const RecordShape& shape) {
  const std::vector<Value>& elements = value.elements();
  std::vector<const Value*> fields(shape.fields.size(), nullptr);
  for (std::size_t index = 0; index < shape.fields.size(); ++index) {
    const FieldSpec& field = shape.fields[index];
    if (index >= elements.size()) {
      if (field.omissible_in_array) continue;
      std::string message = "invalid length " + std::to_string(index) + ", expected ";
      message.append(shape.array_length);
      return failure_at(message, value.end());
    }
    const Value& element = elements[index];
    if (!(field.optional && element.is_null())) fields[index] = &element;
  }
  if (elements.size() > shape.fields.size()) {
    return failure_at("trailing characters", elements[shape.fields.size()].begin());
  }
  return fields;
}

Outcome<std::vector<const Value*>> read_object_form(const Value& value, const RecordShape& shape) {
  std::vector<const Value*> fields(shape.fields.size(), nullptr);
  std::vector<bool> seen(shape.fields.size(), false);
  for (const Member& member : value.members()) {
    std::size_t index = 0;
    while (index < shape.fields.size() && shape.fields[index].name != member.key) ++index;
    if (index == shape.fields.size()) continue;
    if (seen[index]) return failure_at("duplicate field `" + member.key + "`", member.key_end);
    seen[index] = true;
    // An optional field given as null still counts as seen, so a second occurrence is a duplicate,
    // but its pointer stays nullptr.
    if (!(shape.fields[index].optional && member.value.is_null())) fields[index] = &member.value;
  }
  // Only the first missing required field in declaration order is reported, at the end of the
  // object.
  for (std::size_t index = 0; index < shape.fields.size(); ++index) {
    if (seen[index] || shape.fields[index].optional) continue;
    std::string message = "missing field `";
    message.append(shape.fields[index].name).append("`");
    return failure_at(message, value.end());
  }
  return fields;
}

}  // namespace

Outcome<std::vector<const Value*>> read_record(const Value& value, const RecordShape& shape) {
  if (value.is_object()) return read_object_form(value, shape);
  if (value.is_array()) return read_array_form(value, shape);
  // Scalars, null included, are refused with an invalid-type message.
  return failure_at(invalid_type(value, shape.expected), found_at(value));
}

Outcome<std::string> read_string(const Value& value) {
  if (!value.is_string()) return failure_at(invalid_type(value, "a string"), found_at(value));
  return value.string();
}

Outcome<std::vector<std::string>> read_string_list(const Value& value) {
  if (!value.is_array()) return failure_at(invalid_type(value, "a sequence"), found_at(value));
  std::vector<std::string> texts;
  texts.reserve(value.elements().size());
  for (const Value& element : value.elements()) {
    auto text = read_string(element);
    // The first element that is not a string stops the list, and its own error is passed on.
    if (!text) return text.failure();
    texts.push_back(std::move(text).value());
  }
  return texts;
}

Outcome<std::optional<std::string>> read_optional_string(const Value* value) {
  if (value == nullptr || value->is_null()) return std::optional<std::string>{};
  auto text = read_string(*value);
  if (!text) return text.failure();
  return std::optional<std::string>(std::move(text).value());
}

}  // namespace quorvella::core::json
