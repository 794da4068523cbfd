/*
 * Reads typed arguments from one call's payload by key. Every getter goes through lookup, which
 * rejects a bytes payload and finds the member. The getter then checks the value's kind and wraps
 * any failure with invalid, so the message names both key and command. The object keeps only a
 * view of the command name and a reference to the payload, so both must outlive it.
 */
#include "lib/command_arguments.h"

#include <limits>
#include <string>

namespace quorvella::host {

using core::json::invalid_type;
using core::json::invalid_value;
using core::json::Kind;
using core::json::Value;

CommandArguments::CommandArguments(std::string_view command, const Payload& payload)
    : command_(command), payload_(payload) {}

// For key "path" and command "read_gps" this gives "invalid args `path` for command `read_gps`: "
// followed by the reason.
core::Failure CommandArguments::invalid(std::string_view key, std::string_view reason) const {
  std::string message = "invalid args `";
  message.append(key).append("` for command `").append(command_).append("`: ").append(reason);
  return core::Failure{std::move(message)};
}

core::Outcome<const Value*> CommandArguments::lookup(std::string_view key, bool optional) const {
  const auto* json = std::get_if<Value>(&payload_);
  if (json == nullptr) {
    std::string reason = "command ";
    reason.append(command_).append(" expected a value for key ").append(key);
    reason.append(" but the IPC call used a bytes payload");
    return invalid(key, reason);
  }
  // A payload that is not an object counts as having no keys: optional lookups then give null, and
  // required ones fail as missing.
  if (json->is_object()) {
    // A key given twice counts as its last value, as the page's own JSON would have it.
    const Value* found = nullptr;
    for (const auto& member : json->members()) {
      if (member.key == key) found = &member.value;
    }
    if (found != nullptr) return found;
  }
  // A null pointer as success means the key is absent; only optional_text asks for this.
  if (optional) return static_cast<const Value*>(nullptr);
  std::string reason = "command ";
  reason.append(command_).append(" missing required key ").append(key);
  return invalid(key, reason);
}

core::Outcome<std::string> CommandArguments::text(std::string_view key) const {
  auto value = lookup(key, false);
  if (!value) return value.failure();
  if (!value.value()->is_string()) return invalid(key, invalid_type(*value.value(), "a string"));
  // The string is copied out only after the kind check passes.
  return value.value()->string();
}

core::Outcome<std::vector<std::string>> CommandArguments::texts(std::string_view key) const {
  auto value = lookup(key, false);
  if (!value) return value.failure();
  const Value& list = *value.value();
  if (!list.is_array()) return invalid(key, invalid_type(list, "a sequence"));
  std::vector<std::string> result;
  result.reserve(list.elements().size());
  for (const auto& element : list.elements()) {
    // One non-string element fails the whole list, and no partial result is returned.
    if (!element.is_string()) return invalid(key, invalid_type(element, "a string"));
    result.push_back(element.string());
  }
  return result;
}

core::Outcome<double> CommandArguments::float_number(std::string_view key) const {
  auto value = lookup(key, false);
  if (!value) return value.failure();
  if (!value.value()->is_number()) return invalid(key, invalid_type(*value.value(), "f64"));
  return value.value()->number();
}

core::Outcome<std::uint32_t> CommandArguments::count(std::string_view key) const {
  auto value = lookup(key, false);
  if (!value) return value.failure();
  const Value& number = *value.value();
  // Only an unsigned integer up to 4294967295 is accepted. 4294967296 and -1 fail as invalid
  // values, and any other kind, such as a string, fails as an invalid type.
  switch (number.kind()) {
    case Kind::unsigned_integer:
      if (number.unsigned_integer() <= std::numeric_limits<std::uint32_t>::max()) {
        return static_cast<std::uint32_t>(number.unsigned_integer());
      }
      return invalid(key, invalid_value(number, "u32"));
    case Kind::negative_integer:
      return invalid(key, invalid_value(number, "u32"));
    default:
      return invalid(key, invalid_type(number, "u32"));
  }
}

core::Outcome<std::optional<std::string>> CommandArguments::optional_text(std::string_view key) const {
  auto value = lookup(key, true);
  if (!value) return value.failure();
  const Value* found = value.value();
  // A missing key and an explicit JSON null both give an empty optional.
  if (found == nullptr || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return invalid(key, invalid_type(*found, "a string"));
  return std::optional<std::string>(found->string());
}

}  // namespace quorvella::host
