/*
 * Makes one HTTPS request with libcurl for each client. send checks every header, builds curl's
 * header list, sets the handle to https only, no redirects, only the settings' roots and both time
 * limits, then runs the exchange. Two callbacks share a Transfer: the header callback notes the
 * final status when the head ends and may end the exchange early when the body isn't wanted; the
 * body callback keeps bytes up to the cap for that status. After the run, a missing head becomes
 * an HttpError, and everything else becomes an HttpResponse whose body_error tells how reading
 * went.
 */
#include "net/api_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace quorvella::net {

namespace {

// Deleters, so the handle and header list are freed on every early return.
struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Curl = std::unique_ptr<CURL, CurlFree>;
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

// What the callbacks learn while the exchange runs.
struct Transfer {
  // The handle, which the header callback asks for the response code.
  CURL* curl = nullptr;
  BodyReading reading = BodyReading::always;
  BodyCaps caps;
  // Set at the blank line that ends the first head with a code of 200 or more; status stays 0
  // until then.
  bool head_complete = false;
  bool over_cap = false;
  bool body_skipped = false;
  unsigned status = 0;
  std::string body;
};

// Success means 2xx. For example, only_on_success with 404 gives false, so the body is skipped.
// The final return is reached only for a value outside the three enumerators.
bool wants_body(BodyReading reading, unsigned status) {
  bool success = status >= 200 && status <= 299;
  switch (reading) {
    case BodyReading::always:
      return true;
    case BodyReading::only_on_success:
      return success;
    case BodyReading::only_on_failure:
      return !success;
  }
  return true;
}

// Timeouts before the head and while reading the body end with the same code, so the end of the
// final head is noted here; informational (1xx) heads come before it.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::size_t length = size * count;
  std::string_view line(data, length);
  // A 1xx head (say 100) ends with its own blank line but leaves head_complete false, so the next
  // head is watched too.
  if (!transfer.head_complete && (line == "\r\n" || line == "\n")) {
    long code = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 200) {
      transfer.head_complete = true;
      transfer.status = static_cast<unsigned>(code);
      // Returning fewer bytes than given makes curl stop with CURLE_WRITE_ERROR, which send
      // recognises as a deliberate end through body_skipped.
      if (!wants_body(transfer.reading, transfer.status)) {
        transfer.body_skipped = true;
        return 0;  // ends the exchange without waiting for the body
      }
    }
  }
  return length;
}

std::size_t on_body_bytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const bool success = transfer.status >= 200 && transfer.status <= 299;
  // The cap depends on the status recorded when the head ended.
  const std::size_t cap = success ? transfer.caps.success : transfer.caps.failure;
  // The room left, cap minus min(cap, size), cannot underflow. Example: cap 65536, body 65000,
  // chunk 1000 leaves room 536, so 536 bytes are kept, over_cap is set and the exchange ends.
  if (length > cap - std::min(cap, transfer.body.size())) {
    transfer.body.append(data, cap - std::min(cap, transfer.body.size()));
    transfer.over_cap = true;
    return 0;  // ends the exchange: nothing more is read
  }
  transfer.body.append(data, length);
  return length;
}

// Only exact multiples get a unit: 262144 gives "256 KiB", 1048576 gives "1 MiB", 1500 gives "1500
// bytes".
std::string size_text(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// A name character is a letter, a digit or one of the listed punctuation marks; a space or colon
// makes the name invalid.
bool is_token_character(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Why a header cannot be sent as given; the value itself is never quoted (it may be a key).
std::string header_problem(const HttpHeader& header) {
  if (header.name.empty() ||
      !std::all_of(header.name.begin(), header.name.end(), [](char c) { return is_token_character(c); })) {
    return "invalid header name";
  }
  // CR and LF are among the refused bytes, so a value cannot begin a new header line; bytes from
  // 0x80 up pass.
  bool has_control = std::any_of(header.value.begin(), header.value.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
  if (has_control) return "invalid value for header " + header.name + ": it holds a control character";
  return {};
}

HttpError builder_error(std::string cause) { return HttpError{"builder error", {std::move(cause)}}; }

// curl's generic text for the code comes first, then the error buffer's text when it is non-empty
// and differs.
std::vector<std::string> curl_causes(CURLcode code, const char* detail) {
  std::vector<std::string> causes{curl_easy_strerror(code)};
  if (detail[0] != '\0' && causes.front() != detail) causes.emplace_back(detail);
  return causes;
}

// A limit of zero would mean no limit at all to curl.
long limit_ms(std::chrono::milliseconds limit) {
  // Negative counts are raised as well: 0 ms and -5 ms both become 1 ms.
  return static_cast<long>(std::max<std::int64_t>(limit.count(), 1));
}

}  // namespace

ApiClient api_client(const HttpSettings& settings, std::chrono::milliseconds total_limit) {
  return ApiClient(settings, total_limit);
}

// Every header is checked before curl is touched, so a bad one fails with nothing sent.
SendResult ApiClient::send(HttpRequest request, BodyReading reading) && {
  for (const HttpHeader& header : request.headers) {
    if (std::string problem = header_problem(header); !problem.empty())
      return builder_error(std::move(problem));
  }
  Curl curl(curl_easy_init());
  if (!curl) return builder_error("the HTTPS client could not be created");

  HeaderList headers;
  bool has_content_type = false;
  // curl_slist_append returns the list head, or null and leaves the old list whole. The owner is
  // released before reset because grown is usually the same pointer, and a plain reset would free
  // the list it still heads.
  auto add_header = [&headers](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown == nullptr) return false;
    static_cast<void>(headers.release());
    headers.reset(grown);
    return true;
  };
  // Failures add up, and any failed append fails the request before it is sent.
  bool headers_made = true;
  for (const HttpHeader& header : request.headers) {
    std::string name_lower = header.name;
    std::transform(name_lower.begin(), name_lower.end(), name_lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The match ignores case, so a caller's "content-type" also stops the empty override below.
    has_content_type = has_content_type || name_lower == "content-type";
    // curl drops a header written "Name:" and sends an empty one for "Name;".
    headers_made &= add_header(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  // No form content type of curl's own, and no waiting for "100 Continue" before a large body.
  if (request.method == HttpMethod::post && !has_content_type) headers_made &= add_header("Content-Type:");
  headers_made &= add_header("Expect:");
  if (!headers_made) return builder_error("the request headers could not be set");

  Transfer transfer;
  transfer.curl = curl.get();
  transfer.reading = reading;
  transfer.caps = request.body_caps;
  // curl writes its detail text here during perform; zeroing it makes detail[0] '\0' when curl
  // writes nothing.
  char detail[CURL_ERROR_SIZE] = {};
  // With CURL_BLOB_NOCOPY curl reads the settings' string in place, so settings_ must stay
  // unchanged until perform returns.
  curl_blob roots{settings_.trusted_roots_pem.data(), settings_.trusted_roots_pem.size(), CURL_BLOB_NOCOPY};

  CURL* handle = curl.get();
  CURLcode set = CURLE_OK;
  // Keeps the first failing code; results after it are ignored.
  auto option = [&set](CURLcode result) {
    if (set == CURLE_OK) set = result;
  };
  option(curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str()));
  option(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https"));
  // Timeouts then raise no signals, which matters when requests run on several threads.
  option(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L));
  option(curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L));
  option(curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L));
  option(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, limit_ms(settings_.connect_limit)));
  option(curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, limit_ms(total_limit_)));
  // Only the roots the program holds: no system file or folder beside them.
  option(curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr));
  option(curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr));
  option(curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &roots));
  option(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L));
  // The value 2 also requires the certificate to match the host name.
  option(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L));
  // Keeps a proxy's CONNECT reply out of the header callback, where its blank line would be taken
  // for the end of the final head.
  option(curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  option(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()));
  option(curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail));
  option(curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header_line));
  option(curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer));
  option(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body_bytes));
  option(curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer));
  if (request.method == HttpMethod::post) {
    option(curl_easy_setopt(handle, CURLOPT_POST, 1L));
    option(
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())));
    // curl does not copy the body; request lives until send returns, and the explicit size means
    // zero bytes in it are sent too.
    option(curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data()));
  } else {
    option(curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L));
  }
  // A client without its limits or roots is never used.
  if (set != CURLE_OK) return builder_error(curl_easy_strerror(set));

  CURLcode result = curl_easy_perform(handle);
  // A write error is deliberate only when one of the callbacks set its flag; any other write error
  // stays a real failure.
  bool ended_on_purpose = (transfer.body_skipped || transfer.over_cap) && result == CURLE_WRITE_ERROR;
  // Without a final head there is no status to report. A clean run with no head gets its own
  // cause.
  if (!transfer.head_complete) {
    std::vector<std::string> causes = result == CURLE_OK
                                          ? std::vector<std::string>{"no response head arrived"}
                                          : curl_causes(result, detail);
    return HttpError{"error sending request for url (" + request.url + ")", std::move(causes)};
  }
  HttpResponse response;
  response.status = transfer.status;
  response.body_read = !transfer.body_skipped;
  if (!transfer.body_skipped) response.body = std::move(transfer.body);
  // A failure after the head, such as the total limit running out mid-body, keeps the partial
  // body. An error-status body cut at its cap gets no body_error, but a success body does, for
  // example "response body larger than 256 KiB".
  if (result != CURLE_OK && !ended_on_purpose) {
    response.body_error = HttpError{"request or response body error", curl_causes(result, detail)};
  } else if (transfer.over_cap && response.success()) {
    response.body_error = HttpError{"response body larger than " + size_text(request.body_caps.success), {}};
  }
  return response;
}

// For example, {"builder error", {"invalid header name"}} gives "builder error — caused by:
// invalid header name".
std::string error_chain_text(const HttpError& error) {
  std::string text = error.text;
  for (const std::string& cause : error.causes) {
    text += " \u2014 caused by: ";
    text += cause;
  }
  return text;
}

}  // namespace quorvella::net
