/*
 * Checks an API key by sending the provider one minimal request and turning the answer into a
 * message. validate_api_key first picks the key with key_to_test, then builds the provider's
 * request with key_probe. It sends that request under key_check_limit and maps the result to
 * success, a rejected key, a rate limit, or any other error with the start of the response body.
 */
#include <nlohmann/json.hpp>

#include "core/text.h"
#include "net/api_client.h"
#include "net/http_status.h"
#include "vision/commands.h"
#include "vision/key_store.h"
#include "vision/read_api_key.h"

namespace quorvella::vision {

namespace {

struct KeyProbe {
  std::string display_name;
  net::HttpRequest request;
};

// The smallest request a provider answers: one "Hi", one token back. nlohmann::json keeps the
// body's members in ascending order of their keys.
std::string probe_body(const char* model) {
  nlohmann::json body;
  body["max_tokens"] = 1;
  // The dumped body is compact; for example, probe_body("m") gives
  // {"max_tokens":1,"messages":[{"content":"Hi","role":"user"}],"model":"m"}.
  body["messages"] = nlohmann::json::array({{{"content", "Hi"}, {"role", "user"}}});
  body["model"] = model;
  return body.dump();
}

core::Outcome<KeyProbe> key_probe(const VisionServices& services, const std::string& provider,
                                  const std::string& key) {
  // The key travels only in a request header, never in the URL or the body.
  if (provider == "claude") {
    return KeyProbe{
        "Claude",
        {net::HttpMethod::post,
         services.anthropic_base_url + "/v1/messages",
         {{"x-api-key", key}, {"anthropic-version", "2023-06-01"}, {"content-type", "application/json"}},
         probe_body("claude-haiku-5-5")}};
  }
  if (provider == "openai") {
    return KeyProbe{"OpenAI",
                    {net::HttpMethod::post,
                     services.openai_base_url + "/v1/chat/completions",
                     {{"Authorization", "Bearer " + key}, {"content-type", "application/json"}},
                     probe_body("gpt-4o")}};
  }
  // The key is resolved before this check, so a blank key for an unknown provider can fail with
  // "Enter a key first." instead of this message.
  return core::Failure{"Unknown provider: " + provider};
}

// The typed key when it is not blank, else the stored one (untrimmed) when that is not blank.
core::Outcome<std::string> key_to_test(const VisionServices& services, const std::string& provider,
                                       const std::optional<std::string>& api_key) {
  if (api_key) {
    std::string_view typed = core::trim_white_space(*api_key);
    if (!typed.empty()) return std::string(typed);
  }
  // Without a key store there is nothing to fall back on, so a blank typed key fails the same way
  // as a missing stored one.
  if (!services.keys) return core::Failure{"Enter a key first."};
  auto stored = read_api_key(*services.keys, provider);
  if (!stored) return stored.failure();
  if (!stored.value() || core::trim_white_space(*stored.value()).empty())
    return core::Failure{"Enter a key first."};
  return std::move(*stored.value());
}

}  // namespace

core::CommandResult validate_api_key(const VisionServices& services, const std::string& provider,
                                     const std::optional<std::string>& api_key) {
  auto key = key_to_test(services, provider, api_key);
  if (!key) return key.failure();
  auto probe = key_probe(services, provider, key.value());
  if (!probe) return probe.failure();
  // The name stays valid after the request is moved out below, because only the request member is
  // moved and display_name is left in place.
  const std::string& name = probe.value().display_name;

  net::SendResult sent = net::api_client(services.http, services.key_check_limit)
                             .send(std::move(probe.value().request), net::BodyReading::only_on_failure);
  if (!sent.ok()) return core::Failure{"Couldn't reach " + name + ": " + net::error_chain_text(sent.error())};
  const net::HttpResponse& response = sent.response();
  if (response.success()) return core::null_reply();
  // Both 401 and 403 mean the key itself was refused. 429 is handled apart because a throttled
  // request says nothing about whether the key is valid.
  if (response.status == 401 || response.status == 403) {
    return core::Failure{name + " rejected this key \u2014 double check it's correct and active."};
  }
  if (response.status == 429) {
    return core::Failure{
        name + " rate-limited this request \u2014 the key itself may still be valid, try again in a moment."};
  }
  // A body cut short by a failure counts as empty.
  std::string body = response.body_error ? std::string() : core::utf8_lossy(response.body);
  return core::Failure{name + " API error (" + net::status_text(response.status) +
                       "): " + core::readable_start(body)};
}

}  // namespace quorvella::vision
