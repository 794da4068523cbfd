/*
 * Sends one tagging request to Claude or OpenAI and pulls the model's text out of the reply. Both
 * query functions build the same prompt and then a provider-specific body; building the body reads
 * and encodes the frames, so an unreadable frame stops the call before any network use. The body
 * is posted through post_for_reply with the provider's headers and the reply cap, and the reply is
 * read with the matching record reader. Failures at every stage are worded with the provider's
 * name taken from ProviderTexts.
 */
#include "vision/provider_requests.h"

#include <utility>

#include "core/text.h"
#include "net/api_client.h"
#include "net/http_status.h"
#include "vision/reply_records.h"
#include "vision/request_bodies.h"
#include "vision/tagging_prompt.h"

namespace quorvella::vision {
namespace {

using core::Failure;
using core::Outcome;

// The wording of one provider's failures.
struct ProviderTexts {
  std::string_view name;        // "Claude", "OpenAI"
  std::string_view possessive;  // "Claude's", "OpenAI's"
};

// The two wordings, passed by the query functions to post_for_reply and shape_failure.
constexpr ProviderTexts claude_texts{"Claude", "Claude's"};
constexpr ProviderTexts openai_texts{"OpenAI", "OpenAI's"};

// A model's answer is at most a few thousand tokens: tens of kilobytes with its envelope. The cap only
// keeps a broken or hostile server from filling the memory.
constexpr net::BodyCaps reply_caps{.success = std::size_t{8} << 20};

// Sends the body and gives the reply body as text for a 2xx status, else the message.
Outcome<std::string> post_for_reply(const VisionServices& services, const ProviderTexts& texts,
                                    net::HttpRequest request) {
  // A client is built for each send from services.http and services.analysis_limit.
  net::SendResult sent = net::api_client(services.http, services.analysis_limit).send(std::move(request));
  // A transport failure, where no response came back, is reported with its whole error chain.
  if (!sent.ok()) {
    return Failure{std::string(texts.name) + " request failed: " + net::error_chain_text(sent.error())};
  }
  net::HttpResponse& response = sent.response();
  // A body that could not be read in full is an error even when the status was 2xx.
  if (response.body_error) {
    return Failure{"Couldn't read " + std::string(texts.possessive) +
                   " response: " + response.body_error->text};
  }
  // Decoding is lossy so that a non-UTF-8 error page can still be quoted; the status check comes
  // after decoding so that error replies show the start of their body.
  std::string body = core::utf8_lossy(response.body);
  if (!response.success()) {
    return Failure{std::string(texts.name) + " API error (" + net::status_text(response.status) +
                   "): " + core::readable_start(body)};
  }
  return body;
}

// Used when a 2xx body is not the expected envelope; this wording differs from parse_model_reply's
// failure on the model's own text.
Failure shape_failure(const ProviderTexts& texts, const std::string& reader_error) {
  return {"Couldn't parse " + std::string(texts.possessive) +
          " response shape: " + core::readable_start(reader_error)};
}

}  // namespace

Outcome<std::string> query_claude(const VisionServices& services, const AnalysisRequest& request) {
  const std::string prompt =
      build_tagging_prompt(request.target_keyword_count, request.preferred_keywords, request.style_notes);
  auto body = claude_request_body(request.model_id, request.frame_paths, prompt);
  if (!body) return body.failure();

  // Anthropic takes the key in x-api-key, while OpenAI takes it in a Bearer Authorization header;
  // each URL is the configured base URL plus a fixed path.
  net::HttpRequest http{.method = net::HttpMethod::post,
                        .url = services.anthropic_base_url + "/v1/messages",
                        .headers = {{"x-api-key", std::string(request.api_key)},
                                    {"anthropic-version", "2023-06-01"},
                                    {"content-type", "application/json"}},
                        .body = std::move(body).value(),
                        .body_caps = reply_caps};

  auto reply = post_for_reply(services, claude_texts, std::move(http));
  if (!reply) return reply.failure();
  auto response = read_messages_response(reply.value());
  if (!response) return shape_failure(claude_texts, response.error());

  // Non-text blocks are skipped, and only the first block of type text counts: if it has no text
  // the loop stops and the call fails rather than trying later blocks.
  for (ContentBlock& block : response.value().content) {
    if (block.type != "text") continue;
    if (!block.text) break;
    return std::move(*block.text);
  }
  return Failure{"Claude's response had no text content"};
}

Outcome<std::string> query_openai(const VisionServices& services, const AnalysisRequest& request) {
  const std::string prompt =
      build_tagging_prompt(request.target_keyword_count, request.preferred_keywords, request.style_notes);
  auto body = openai_request_body(request.model_id, prompt, request.frame_paths);
  if (!body) return body.failure();

  net::HttpRequest http{.method = net::HttpMethod::post,
                        .url = services.openai_base_url + "/v1/chat/completions",
                        .headers = {{"Authorization", "Bearer " + std::string(request.api_key)},
                                    {"content-type", "application/json"}},
                        .body = std::move(body).value(),
                        .body_caps = reply_caps};

  auto reply = post_for_reply(services, openai_texts, std::move(http));
  if (!reply) return reply.failure();
  auto response = read_chat_response(reply.value());
  if (!response) return shape_failure(openai_texts, response.error());

  auto& choices = response.value().choices;
  // Only the first choice is read. Missing or white-space-only content counts as no answer, and
  // that failure names the model id rather than the provider.
  if (!choices.empty()) {
    std::optional<std::string>& content = choices.front().message.content;
    if (content && !core::trim_white_space(*content).empty()) return std::move(*content);
  }
  return Failure{std::string(request.model_id) + "'s response had no message content"};
}

}  // namespace quorvella::vision
