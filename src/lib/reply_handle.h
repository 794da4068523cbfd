#pragma once

#include <functional>
#include <string>

#include "core/command_result.h"

namespace quorvella::host {

// Answers one command call exactly once. The sink gets (success, value): on success the value is
// the reply's JSON text, on failure the message text. The sink may be called on any thread.
// A handle dropped without an answer fails its call, so the page never waits for ever.
class ReplyHandle {
 public:
  using Sink = std::function<void(bool success, std::string value)>;

  explicit ReplyHandle(Sink sink);
  ReplyHandle(ReplyHandle&& other) noexcept;
  ReplyHandle& operator=(ReplyHandle&& other) noexcept;
  ReplyHandle(const ReplyHandle&) = delete;
  ReplyHandle& operator=(const ReplyHandle&) = delete;
  ~ReplyHandle();

  void succeed(std::string json_text);
  void fail(std::string message);
  void answer(core::CommandResult result);

 private:
  void send(bool success, std::string value);
  Sink sink_;
};

}  // namespace quorvella::host
