#pragma once

// The one HTTPS client of the host. A client is made for one request and dropped with it:
//
//   HttpRequest request{.method = HttpMethod::post, .url = base_url + "/v1/messages"};
//   request.headers = {{"content-type", "application/json"}};
//   request.body = std::move(body_text);  // moved, never copied
//   SendResult sent = api_client(services.http, services.analysis_limit).send(std::move(request));
//   if (!sent.ok()) return Failure{"... failed: " + error_chain_text(sent.error())};
//   HttpResponse& response = sent.response();
//   if (response.body_error) return Failure{"Couldn't read ...: " + response.body_error->text};
//   status_text(response.status);  core::utf8_lossy(response.body);

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "net/http_settings.h"

namespace quorvella::net {

enum class HttpMethod { get, post };

struct HttpHeader {
  std::string name;
  std::string value;
};

// How much of a response body is read, so that a server cannot fill the memory. A body that comes with
// a success status fails to read past its cap ("response body larger than ..."); one that comes with an
// error status is cut at its cap, since a message quotes only its start anyway.
struct BodyCaps {
  std::size_t success = std::size_t{256} << 10;
  std::size_t failure = std::size_t{64} << 10;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::get;
  std::string url;                  // the whole address, query included
  std::vector<HttpHeader> headers;  // sent in this order, besides the client's own (host, length, accept)
  std::string body;                 // sent with POST
  BodyCaps body_caps{};
};

// A failure of the HTTPS client: its own text (naming the kind of failure), then its causes,
// the immediate cause first.
struct HttpError {
  std::string text;
  std::vector<std::string> causes;
};

// When the response body is worth waiting for. A body that is not wanted is never read:
// the exchange ends as soon as the response head is in.
enum class BodyReading { always, only_on_success, only_on_failure };

struct HttpResponse {
  unsigned status = 0;
  bool body_read = false;  // false when the reading rule skipped the body
  std::string body;        // the bytes as received (an error status's body cut at its cap)
  // Reading the body failed (the total limit ran out, or a success body passed its cap); body partial.
  std::optional<HttpError> body_error;
  bool success() const noexcept { return status >= 200 && status <= 299; }
};

// Either the response (its head arrived) or the failure before any response head.
class SendResult {
 public:
  SendResult(HttpResponse response) : state_(std::move(response)) {}  // NOLINT(google-explicit-constructor)
  SendResult(HttpError error) : state_(std::move(error)) {}           // NOLINT(google-explicit-constructor)
  bool ok() const noexcept { return state_.index() == 0; }
  HttpResponse& response() { return std::get<0>(state_); }
  const HttpResponse& response() const { return std::get<0>(state_); }
  const HttpError& error() const { return std::get<1>(state_); }

 private:
  std::variant<HttpResponse, HttpError> state_;
};

class ApiClient {
 public:
  ApiClient(HttpSettings settings, std::chrono::milliseconds total_limit)
      : settings_(std::move(settings)), total_limit_(total_limit) {}

  // Makes the one request of this client on a fresh connection. Only https addresses are
  // fetched, redirects are not followed, and a header value holding a control character (tab
  // aside) fails as a builder error before anything is sent.
  SendResult send(HttpRequest request, BodyReading reading = BodyReading::always) &&;

 private:
  HttpSettings settings_;
  std::chrono::milliseconds total_limit_;
};

// A client with the settings' trusted roots and connect limit and the caller's total limit.
// The limits always hold; never fails (a client that cannot be set up fails its request instead).
ApiClient api_client(const HttpSettings& settings, std::chrono::milliseconds total_limit);

// The error's text, then " — caused by: " and each cause in turn.
std::string error_chain_text(const HttpError& error);

}  // namespace quorvella::net
