#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_reader.h"
#include "core/outcome.h"

namespace quorvella::vision {

// The analysis result, read from the model's answer.
struct RawResult {
  std::string title;
  std::string description;
  std::vector<std::string> keywords;
  std::optional<std::string> location_guess;
};

// Only the path to the model's text is kept of a Claude reply.
struct ContentBlock {
  std::string type;
  std::optional<std::string> text;
};
struct MessagesResponse {
  std::vector<ContentBlock> content;
};

// Only the path to the model's text is kept of an OpenAI reply.
struct Message {
  std::optional<std::string> content;
};
struct Choice {
  Message message;
};
struct ChatResponse {
  std::vector<Choice> choices;
};

// Records read from a parsed value (object or array form); errors carry their position.
core::Outcome<RawResult> read_raw_result(const core::json::Value& value);

// Records read from a whole reply body; the error is the JSON reader's text with its position.
core::Outcome<MessagesResponse> read_messages_response(std::string_view body);
core::Outcome<ChatResponse> read_chat_response(std::string_view body);

// Compact JSON with the keys title, description, keywords, locationGuess (null when none).
std::string write_raw_result(const RawResult& result);

}  // namespace quorvella::vision
