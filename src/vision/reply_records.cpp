/*
 * Reads provider reply bodies and the model's result into plain records, and writes the result
 * back as JSON. Each record reader pairs a constant RecordShape with a lambda that fills one
 * struct member per field index. read_fields drives that lambda over the parsed value and then
 * lets json::read_record check the record's overall shape. read_body parses the first JSON value
 * of a body, runs a record reader on it and reports trailing text only after the record succeeded.
 * Nested lists go through read_record_list, so the chat and messages readers are built from the
 * choice, message and content-block readers below them.
 */
#include "vision/reply_records.h"

#include <array>
#include <functional>
#include <nlohmann/json.hpp>

namespace quorvella::vision {
namespace {

namespace json = core::json;
using core::Failure;
using core::Outcome;

// Reads the field at `index` from `value` (nullptr: an optional field that is absent).
using FieldReader = std::function<std::optional<Failure>(std::size_t index, const json::Value* value)>;

// Moves a successful value into the target and gives no failure, so a field reader can return
// take's result directly; on failure the target keeps its old value.
template <class T>
std::optional<Failure> take(Outcome<T> outcome, T& target) {
  if (!outcome) return outcome.failure();
  target = std::move(outcome).value();
  return std::nullopt;
}

// Reads a record field by field in document order, so a bad field value is reported before
// anything that only shows later (a duplicate key further on, a missing field, a wrong length).
std::optional<Failure> read_fields(const json::Value& value, const json::RecordShape& shape,
                                   const FieldReader& read_field) {
  const std::size_t field_count = shape.fields.size();
  if (value.is_object()) {
    std::vector<bool> seen(field_count, false);
    // Members are matched to shape fields by exact key, and keys not in the shape are skipped, for
    // example any extra envelope fields a provider sends.
    for (const json::Member& member : value.members()) {
      std::size_t index = 0;
      while (index < field_count && shape.fields[index].name != member.key) ++index;
      if (index == field_count) continue;
      if (seen[index]) break;  // the duplicate is reported below
      seen[index] = true;
      // The first field value that fails ends the read with that failure, before any shape check
      // runs.
      if (auto failure = read_field(index, &member.value)) return failure;
    }
  } else if (value.is_array()) {
    // The array form is positional: element i fills field i, and elements beyond the field count
    // are not read here.
    const auto& elements = value.elements();
    for (std::size_t index = 0; index < field_count && index < elements.size(); ++index) {
      if (auto failure = read_field(index, &elements[index])) return failure;
    }
  }
  // Shape errors: wrong value type, duplicate or missing fields, wrong array length.
  auto fields = json::read_record(value, shape);
  // This check runs even when every field read succeeded, so a missing field or a duplicate key
  // still fails the record; a value that is neither an object nor an array reaches only this
  // check.
  if (!fields) return fields.failure();
  return std::nullopt;
}

// A list of records; anything but an array fails as a sequence field.
template <class T>
Outcome<std::vector<T>> read_record_list(const json::Value& value,
                                         Outcome<T> (*read_element)(const json::Value&)) {
  // The failure is positioned at the offending value through json::found_at.
  if (!value.is_array())
    return Failure{json::at(json::invalid_type(value, "a sequence"), json::found_at(value))};
  std::vector<T> records;
  records.reserve(value.elements().size());
  for (const json::Value& element : value.elements()) {
    // The first element that fails stops the list and gives that element's failure.
    auto record = read_element(element);
    if (!record) return record.failure();
    records.push_back(std::move(record).value());
  }
  return records;
}

// The field order fixes the indices used by read_raw_result's switch: 0 is title, 1 is
// description, 2 is keywords and 3 is locationGuess.
constexpr std::array<json::FieldSpec, 4> raw_result_fields{
    {{"title"}, {"description"}, {"keywords"}, {"locationGuess", true, true}}};
constexpr json::RecordShape raw_result_shape{"struct RawResult", "struct RawResult with 4 elements",
                                             raw_result_fields};

// Index 0 is type and index 1 is text, matching the ternary in read_content_block.
constexpr std::array<json::FieldSpec, 2> content_block_fields{{{"type"}, {"text", true}}};
constexpr json::RecordShape content_block_shape{"struct ContentBlock", "struct ContentBlock with 2 elements",
                                                content_block_fields};

constexpr std::array<json::FieldSpec, 1> messages_response_fields{{{"content"}}};
constexpr json::RecordShape messages_response_shape{
    "struct MessagesResponse", "struct MessagesResponse with 1 element", messages_response_fields};

constexpr std::array<json::FieldSpec, 1> message_fields{{{"content", true}}};
constexpr json::RecordShape message_shape{"struct Message", "struct Message with 1 element", message_fields};

constexpr std::array<json::FieldSpec, 1> choice_fields{{{"message"}}};
constexpr json::RecordShape choice_shape{"struct Choice", "struct Choice with 1 element", choice_fields};

constexpr std::array<json::FieldSpec, 1> chat_response_fields{{{"choices"}}};
constexpr json::RecordShape chat_response_shape{"struct ChatResponse", "struct ChatResponse with 1 element",
                                                chat_response_fields};

Outcome<ContentBlock> read_content_block(const json::Value& value) {
  ContentBlock block;
  auto failure = read_fields(value, content_block_shape, [&](std::size_t index, const json::Value* field) {
    return index == 0 ? take(json::read_string(*field), block.type)
                      : take(json::read_optional_string(field), block.text);
  });
  if (failure) return *failure;
  return block;
}

Outcome<MessagesResponse> read_messages_record(const json::Value& value) {
  MessagesResponse response;
  auto failure = read_fields(value, messages_response_shape, [&](std::size_t, const json::Value* field) {
    // The only field is content, read as a list of content blocks; a non-array value fails as a
    // sequence.
    return take(read_record_list(*field, &read_content_block), response.content);
  });
  if (failure) return *failure;
  return response;
}

Outcome<Message> read_message(const json::Value& value) {
  Message message;
  auto failure = read_fields(value, message_shape, [&](std::size_t, const json::Value* field) {
    return take(json::read_optional_string(field), message.content);
  });
  if (failure) return *failure;
  return message;
}

Outcome<Choice> read_choice(const json::Value& value) {
  Choice choice;
  auto failure = read_fields(value, choice_shape, [&](std::size_t, const json::Value* field) {
    // The nested message goes through read_message, so its failures keep their own position.
    return take(read_message(*field), choice.message);
  });
  if (failure) return *failure;
  return choice;
}

Outcome<ChatResponse> read_chat_record(const json::Value& value) {
  ChatResponse response;
  auto failure = read_fields(value, chat_response_shape, [&](std::size_t, const json::Value* field) {
    return take(read_record_list(*field, &read_choice), response.choices);
  });
  if (failure) return *failure;
  return response;
}

template <class T>
Outcome<T> read_body(std::string_view body, Outcome<T> (*read_record)(const json::Value&)) {
  // The record's own errors come before those of anything after it.
  auto document = json::parse_leading_value(body);
  if (!document) return document.failure();
  auto record = read_record(document.value().value);
  // A record that is fine but followed by more text fails with the trailing error; a bad record is
  // reported in preference to the trailing text.
  if (record && document.value().trailing_error) return Failure{*document.value().trailing_error};
  return record;
}

}  // namespace

Outcome<RawResult> read_raw_result(const json::Value& value) {
  RawResult result;
  auto failure = read_fields(value, raw_result_shape, [&](std::size_t index, const json::Value* field) {
    switch (index) {
      case 0:
        return take(json::read_string(*field), result.title);
      case 1:
        return take(json::read_string(*field), result.description);
      case 2:
        return take(json::read_string_list(*field), result.keywords);
      // Index 3, locationGuess, is read as an optional string, so the reader is given nullptr when
      // the field is absent.
      default:
        return take(json::read_optional_string(field), result.location_guess);
    }
  });
  if (failure) return *failure;
  return result;
}

Outcome<MessagesResponse> read_messages_response(std::string_view body) {
  return read_body(body, &read_messages_record);
}

Outcome<ChatResponse> read_chat_response(std::string_view body) { return read_body(body, &read_chat_record); }

// ordered_json keeps insertion order, so the keys come out as title, description, keywords,
// locationGuess, with null written when there is no location guess.
std::string write_raw_result(const RawResult& result) {
  nlohmann::ordered_json reply;
  reply["title"] = result.title;
  reply["description"] = result.description;
  reply["keywords"] = result.keywords;
  reply["locationGuess"] = result.location_guess ? nlohmann::ordered_json(*result.location_guess) : nullptr;
  // Texts come from the reader as UTF-8; replacing keeps the writer from throwing on anything odd.
  return reply.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace quorvella::vision
