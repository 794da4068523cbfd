/*
 * Turns a model's free-text answer into a RawResult. It trims white space, strips one opening and
 * one closing code fence, trims again, parses the first JSON value, and reads that value as a
 * RawResult.
 */
#include "vision/parse_model_reply.h"

#include <string>

#include "core/json_reader.h"
#include "core/text.h"

namespace quorvella::vision {
namespace {

constexpr std::string_view fence = "```";
constexpr std::string_view json_fence = "```json";

// Removes at most one opening fence, checking "```json" before the bare fence so the tag goes too,
// and at most one closing fence; for example "```json\n{...}\n```" leaves "\n{...}\n" for the
// caller's second trim.
std::string_view strip_fences(std::string_view text) {
  if (text.starts_with(json_fence)) {
    text.remove_prefix(json_fence.size());
  } else if (text.starts_with(fence)) {
    text.remove_prefix(fence.size());
  }
  if (text.ends_with(fence)) text.remove_suffix(fence.size());
  return text;
}

}  // namespace

core::Outcome<RawResult> parse_model_reply(std::string_view answer) {
  const std::string_view json_text = core::trim_white_space(strip_fences(core::trim_white_space(answer)));

  auto result = [&]() -> core::Outcome<RawResult> {
    auto document = core::json::parse_leading_value(json_text);
    if (!document) return document.failure();
    auto read = read_raw_result(document.value().value);
    // Text after the JSON value is treated as an error only once the record itself has read
    // cleanly.
    if (read && document.value().trailing_error) return core::Failure{*document.value().trailing_error};
    return read;
  }();
  if (result) return result;

  // Both the reader's error and the raw answer are cut with readable_start before being quoted.
  std::string message = "Couldn't parse the model's response as JSON: ";
  message.append(core::readable_start(result.error()));
  message.append("\nResponse was: ");
  message.append(core::readable_start(answer));
  return core::Failure{std::move(message)};
}

}  // namespace quorvella::vision
