/*
 * Turns a bridge message posted by the page into a typed BridgeRequest, or into a Failure whose
 * text names the faulty field. parse_bridge_message first takes invoke calls that carry raw bytes,
 * reading only the command name from their JSON. Every other call has its JSON arguments parsed,
 * which must form an object, and is dispatched on its operation string to a reader for that
 * operation. The helpers in the anonymous namespace look up members and read optional text,
 * required text, booleans and file filters; the open and save dialogs share the last three.
 */
#include "shell/bridge_requests.h"

namespace quorvella::shell {
namespace {

using core::Failure;
using core::json::Kind;
using core::json::Value;

// A non-object yields nullptr, which every caller treats like a missing key; the pointer refers
// into object, so it is valid only while object is.
const Value* member(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const Value* found = nullptr;
  for (const auto& entry : object.members()) {
    if (entry.key == key) found = &entry.value;  // the last of duplicate keys, as a page would read it
  }
  return found;
}

core::Outcome<std::optional<std::string>> optional_text(const Value& object, std::string_view key) {
  const Value* value = member(object, key);
  // A missing key and an explicit null both read as absent; any other non-string, such as 5, is an
  // error.
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return Failure{std::string(key) + " must be a string"};
  return std::optional<std::string>(value->string());
}

core::Outcome<std::string> required_text(const Value& object, std::string_view key) {
  const Value* value = member(object, key);
  // Unlike optional_text, a null value fails here.
  if (value == nullptr || !value->is_string()) return Failure{std::string(key) + " must be a string"};
  return value->string();
}

bool flag(const Value& object, std::string_view key) {
  const Value* value = member(object, key);
  // Only a JSON true counts: a missing key, the string "true" or the number 1 all read as false.
  return value != nullptr && value->kind() == Kind::boolean && value->boolean();
}

core::Outcome<std::vector<FileFilter>> filters(const Value& object) {
  std::vector<FileFilter> result;
  const Value* list = member(object, "filters");
  // A missing or null list gives no filters; the first malformed entry fails the whole list, so
  // [{"name":"Images","extensions":["png",3]}] fails on the 3.
  if (list == nullptr || list->is_null()) return result;
  if (!list->is_array()) return Failure{"filters must be a list"};
  for (const Value& entry : list->elements()) {
    auto name = required_text(entry, "name");
    if (!name) return Failure{"every filter needs a name"};
    const Value* extensions = member(entry, "extensions");
    if (extensions == nullptr || !extensions->is_array())
      return Failure{"every filter needs a list of extensions"};
    FileFilter filter{name.value(), {}};
    for (const Value& extension : extensions->elements()) {
      if (!extension.is_string()) return Failure{"file extensions must be strings"};
      filter.extensions.push_back(extension.string());
    }
    result.push_back(std::move(filter));
  }
  return result;
}

// Fills the title, default path and filters both file dialogs take.
std::optional<core::Failure> read_file_dialog(const Value& args, FileDialogRequest& request) {
  auto title = optional_text(args, "title");
  auto default_path = optional_text(args, "defaultPath");
  auto filter_list = filters(args);
  // All three are read before any is checked, and a failure is reported in the order title,
  // default path, filters.
  if (!title) return title.failure();
  if (!default_path) return default_path.failure();
  if (!filter_list) return filter_list.failure();
  request.title = title.value();
  request.default_path = default_path.value();
  request.filters = std::move(filter_list).value();
  return std::nullopt;
}

core::Outcome<BridgeRequest> open_dialog(const Value& args) {
  OpenDialogRequest request;
  request.multiple = flag(args, "multiple");
  request.directory = flag(args, "directory");
  if (auto failure = read_file_dialog(args, request)) return *failure;
  return BridgeRequest(std::move(request));
}

core::Outcome<BridgeRequest> save_dialog(const Value& args) {
  SaveDialogRequest request;
  if (auto failure = read_file_dialog(args, request)) return *failure;
  return BridgeRequest(std::move(request));
}

core::Outcome<BridgeRequest> write_file(const Value& args, const BridgeMessage& message, bool text) {
  auto path = required_text(args, "path");
  if (!path) return path.failure();
  if (text) {
    auto contents = required_text(args, "contents");
    if (!contents) return contents.failure();
    return BridgeRequest(WriteFileRequest{path.value(), contents.value()});
  }
  // The binary write takes its contents only from the raw bytes, copied byte for byte into the
  // string; any contents field in the JSON is ignored.
  if (!message.bytes) return Failure{"the file's bytes are missing"};
  return BridgeRequest(
      WriteFileRequest{path.value(), std::string(message.bytes->begin(), message.bytes->end())});
}

}  // namespace

OperationName split_operation(std::string_view operation) {
  const auto dot = operation.find('.');
  // Only the first dot splits: "a.b.c" gives {"a", "b.c"}, and ".x" gives an empty facility with
  // command "x".
  if (dot == std::string_view::npos) return {"", std::string(operation)};
  return {std::string(operation.substr(0, dot)), std::string(operation.substr(dot + 1))};
}

core::Outcome<BridgeRequest> parse_bridge_message(const BridgeMessage& message) {
  if (message.operation == "invoke" && message.bytes) {
    // A command called with raw bytes: the name still comes as JSON.
    auto args = core::json::parse_document(message.arguments_json);
    if (!args) return Failure{"invalid bridge call: " + args.error()};
    auto name = required_text(args.value(), "name");
    if (!name) return name.failure();
    return BridgeRequest(InvokeRequest{name.value(), *message.bytes});
  }

  // Empty arguments read as an empty object, so calls whose fields are all optional may send no
  // JSON.
  auto parsed = core::json::parse_document(message.arguments_json.empty() ? "{}" : message.arguments_json);
  if (!parsed) return Failure{"invalid bridge call: " + parsed.error()};
  const Value& args = parsed.value();
  if (!args.is_object()) return Failure{"invalid bridge call: the arguments must be an object"};

  const std::string& op = message.operation;
  if (op == "invoke") {
    auto name = required_text(args, "name");
    if (!name) return name.failure();
    const Value* payload = member(args, "args");
    // Without an args member the command gets a default Value.
    return BridgeRequest(InvokeRequest{name.value(), payload != nullptr ? *payload : Value()});
  }
  if (op == "dialog.open") return open_dialog(args);
  if (op == "dialog.save") return save_dialog(args);
  if (op == "dialog.message") {
    auto text = required_text(args, "message");
    if (!text) return text.failure();
    return BridgeRequest(MessageDialogRequest{text.value(), flag(args, "confirm")});
  }
  if (op == "fs.write_file") return write_file(args, message, false);
  if (op == "fs.write_text_file") return write_file(args, message, true);
  if (op == "opener.open_url") {
    auto url = required_text(args, "url");
    if (!url) return url.failure();
    return BridgeRequest(OpenUrlRequest{url.value()});
  }
  // These are accepted without reading any arguments.
  if (op == "event.listen" || op == "event.unlisten" || op == "window.start_dragging" ||
      op == "window.internal_toggle_maximize") {
    return BridgeRequest(PlainRequest{});
  }
  return Failure{"unknown bridge call " + op};
}

}  // namespace quorvella::shell
