#include "lib/reply_handle.h"

#include <utility>

namespace quorvella::host {

ReplyHandle::ReplyHandle(Sink sink) : sink_(std::move(sink)) {}

ReplyHandle::ReplyHandle(ReplyHandle&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}

ReplyHandle& ReplyHandle::operator=(ReplyHandle&& other) noexcept {
  if (this != &other) {
    if (sink_) send(false, "The command ended without an answer.");
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

ReplyHandle::~ReplyHandle() {
  // A call left unanswered would leave the page waiting for ever.
  if (sink_) send(false, "The command ended without an answer.");
}

void ReplyHandle::succeed(std::string json_text) { send(true, std::move(json_text)); }

void ReplyHandle::fail(std::string message) { send(false, std::move(message)); }

void ReplyHandle::answer(core::CommandResult result) {
  if (result.ok()) {
    succeed(std::move(std::move(result).value().text));
  } else {
    fail(result.error());
  }
}

void ReplyHandle::send(bool success, std::string value) {
  // Only the first answer passes; the sink is released before it runs.
  Sink sink = std::exchange(sink_, nullptr);
  if (!sink) return;
  try {
    sink(success, std::move(value));
  } catch (...) {
    // The transport failed; there is no one left to tell.
  }
}

}  // namespace quorvella::host
