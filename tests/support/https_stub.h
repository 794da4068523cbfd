#pragma once

// A loopback HTTPS server standing in for an outside service in tests.
//
//   test_support::HttpsStub stub;                    // own test CA, made now; proxy variables cleared
//   stub.reply(test_support::StubReply::with(200, R"({"ok":true})"));
//   net::HttpSettings http{.trusted_roots_pem = stub.ca_pem()};
//   ... make the request to stub.base_url() + "/v1/messages" ...
//   stub.requests()[0].body / .header("x-api-key") / .target
//
// Each accepted connection takes the next queued reply (500 "no reply scripted" when none is queued),
// serves one request and closes. `HttpsStub(Certificate::foreign)` presents a certificate from another
// CA than ca_pem(), so a client trusting ca_pem() refuses it. Stalled connections are let go when the
// stub is destroyed.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quorvella::test_support {

struct RecordedRequest {
  std::string method;                                        // "GET", "POST"
  std::string target;                                        // path and query, e.g. "/reverse?format=json"
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;
  // The value of the first header of that name (case-insensitive), or "" when missing.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

struct StubReply {
  enum class Kind {
    respond,       // status line, headers, Content-Length, body
    silent,        // accepts the connection, never starts TLS
    no_head,       // reads and records the request, never answers
    stalled_body,  // sends the head announcing `announced_length` and `body`, then stalls
    endless_body,  // sends the head announcing `announced_length`, then `body` over and over until
                   // that much is sent or the client hangs up
  };
  Kind kind = Kind::respond;
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::size_t announced_length = 0;

  static StubReply with(unsigned status, std::string body = {},
                        std::vector<std::pair<std::string, std::string>> headers = {});
  static StubReply silent();
  static StubReply no_head();
  static StubReply stalled_body(unsigned status, std::string first_part, std::size_t announced_length);
  static StubReply endless_body(unsigned status, std::string piece, std::size_t announced_length);
};

class HttpsStub {
 public:
  enum class Certificate { trusted, foreign };
  explicit HttpsStub(Certificate certificate = Certificate::trusted);
  ~HttpsStub();
  HttpsStub(const HttpsStub&) = delete;
  HttpsStub& operator=(const HttpsStub&) = delete;

  // "https://127.0.0.1:{port}" (the certificate names 127.0.0.1 and localhost).
  std::string base_url() const;
  // The test CA's certificate as PEM text, for HttpSettings::trusted_roots_pem.
  const std::string& ca_pem() const { return ca_pem_; }
  void reply(StubReply reply);
  std::vector<RecordedRequest> requests() const;

 private:
  struct Tls;
  void accept_loop();
  void serve(int fd);
  StubReply next_reply();
  void wait_for_stop();

  std::unique_ptr<Tls> tls_;
  std::string ca_pem_;
  int listen_fd_ = -1;
  unsigned short port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stop_signal_;
  bool stopping_ = false;
  std::deque<StubReply> replies_;
  std::vector<RecordedRequest> requests_;
  std::vector<int> open_fds_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace quorvella::test_support
