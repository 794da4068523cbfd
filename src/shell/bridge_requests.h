#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json_reader.h"
#include "core/outcome.h"

namespace quorvella::shell {

// A call of one of the app's commands; the arguments are the page's JSON value, or raw bytes.
struct InvokeRequest {
  std::string name;
  std::variant<core::json::Value, std::vector<std::uint8_t>> payload;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" matches every file
};

// What the open and the save dialog share.
struct FileDialogRequest {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
};

struct OpenDialogRequest : FileDialogRequest {
  bool multiple = false;
  bool directory = false;
};

struct SaveDialogRequest : FileDialogRequest {};

// window.alert (no answer awaited) and window.confirm (answered true or false).
struct MessageDialogRequest {
  std::string text;
  bool confirm = false;
};

struct WriteFileRequest {
  std::string path;
  std::string contents;  // the bytes, or the text as UTF-8
};

// A call with nothing to read beyond its name (event subscriptions, window moves).
struct PlainRequest {};

struct OpenUrlRequest {
  std::string url;
};

using BridgeRequest = std::variant<InvokeRequest, OpenDialogRequest, SaveDialogRequest, MessageDialogRequest,
                                   WriteFileRequest, PlainRequest, OpenUrlRequest>;

// A page call as the bridge posts it: the operation ("invoke", or "facility.command") and its
// arguments as JSON text; raw bytes ride along for invoke and fs.write_file.
struct BridgeMessage {
  std::string operation;
  std::string arguments_json;
  std::optional<std::vector<std::uint8_t>> bytes;
};

// "dialog.open" -> {"dialog", "open"}; "invoke" -> {"", "invoke"}.
struct OperationName {
  std::string facility;
  std::string command;
};
OperationName split_operation(std::string_view operation);

// Reads one bridge message into a request, or the reason it is malformed.
core::Outcome<BridgeRequest> parse_bridge_message(const BridgeMessage& message);

}  // namespace quorvella::shell
