#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/json_reader.h"
#include "lib/command_context.h"
#include "lib/reply_handle.h"

namespace quorvella::host {

// The payload of a call: normally the JSON value the page sent; a shell may also carry raw bytes.
struct RawBytes {
  std::vector<std::uint8_t> bytes;
};
using Payload = std::variant<core::json::Value, RawBytes>;

// The application's command handler. Returns false (and drops the call unanswered) when the name
// is none of the twelve commands; the shell then answers "Command {} not found". Otherwise the
// call is answered exactly once: quick commands before this returns, task commands from a worker.
bool dispatch_command(const AppHandle& app, const std::string& name, Payload payload, ReplyHandle reply);

}  // namespace quorvella::host
