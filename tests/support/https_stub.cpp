#include "support/https_stub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace quorvella::test_support {

namespace {

// Deleters let unique_ptr free OpenSSL objects on every path, including when require throws.
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct CtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

// Turns a failed setup step into an exception naming the step.
void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("https stub: ") + what);
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are set in the context so "hash" and "keyid:always" can be worked out from
  // their keys.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  require(extension != nullptr, "certificate extension");
  // X509_add_ext stores its own copy, so the built extension is freed here.
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

struct KeyPair {
  Pkey key;
  Cert cert;
};

// A certificate for `key`, signed by `issuer` (itself when null).
KeyPair make_certificate(const char* common_name, bool is_ca, const KeyPair* issuer, long serial) {
  KeyPair made{Pkey(EVP_EC_gen("P-256")), Cert(X509_new())};
  require(made.key && made.cert, "key generation");
  X509* cert = made.cert.get();
  // Version value 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from an hour ago to a week ahead, so a client clock slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
  X509_set_pubkey(cert, made.key.get());
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                             -1, -1, 0);
  // With no issuer the certificate is self-signed: both the issuer name and the signing key come
  // from itself.
  X509* issuer_cert = issuer ? issuer->cert.get() : cert;
  X509_set_issuer_name(cert, X509_get_subject_name(issuer_cert));
  add_extension(cert, issuer_cert, NID_subject_key_identifier, "hash");
  add_extension(cert, issuer_cert, NID_authority_key_identifier, "keyid:always");
  if (is_ca) {
    add_extension(cert, issuer_cert, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, issuer_cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert, issuer_cert, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert, issuer_cert, NID_key_usage, "critical,digitalSignature");
    add_extension(cert, issuer_cert, NID_ext_key_usage, "serverAuth");
    add_extension(cert, issuer_cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  EVP_PKEY* signing_key = issuer ? issuer->key.get() : made.key.get();
  require(X509_sign(cert, signing_key, EVP_sha256()) > 0, "signing");
  return made;
}

std::string pem_text(X509* cert) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  // The data belongs to the BIO, so it is copied into the string before the BIO is freed.
  long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

bool write_all(SSL* ssl, std::string_view bytes) {
  while (!bytes.empty()) {
    // SSL_write takes an int length, so large bodies go out in pieces of at most 1 MiB.
    int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
    int written = SSL_write(ssl, bytes.data(), chunk);
    // Zero or less means an error or a closed peer; the caller stops writing.
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Reads one request (head and Content-Length body). False when the client went away first.
bool read_request(SSL* ssl, RecordedRequest& request) {
  std::string data;
  char buffer[16384];
  std::size_t head_end = std::string::npos;
  // Reads until the blank line ending the head; data may already hold the start of the body.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    int got = SSL_read(ssl, buffer, sizeof buffer);
    if (got <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  std::string_view head(data.data(), head_end);
  std::size_t line_end = head.find("\r\n");
  std::string_view request_line = head.substr(0, line_end);
  std::size_t first_blank = request_line.find(' ');
  std::size_t second_blank = request_line.rfind(' ');
  request.method = std::string(request_line.substr(0, first_blank));
  // The target lies between the first and the last blank of the request line.
  request.target = std::string(request_line.substr(first_blank + 1, second_blank - first_blank - 1));
  while (line_end != std::string_view::npos) {
    std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    std::string_view line =
        head.substr(start, line_end == std::string_view::npos ? head.npos : line_end - start);
    std::size_t colon = line.find(':');
    // Lines without a colon are skipped.
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(trim_blanks(line.substr(colon + 1))));
  }
  // A client that sent "Expect: 100-continue" waits for this before sending the body, so it must
  // go out before the body is read.
  if (lower(request.header("expect")) == "100-continue" && !write_all(ssl, "HTTP/1.1 100 Continue\r\n\r\n")) {
    return false;
  }
  std::size_t length = 0;
  if (request.has_header("content-length")) length = std::stoul(request.header("content-length"));
  // The body begins with any bytes read past the head.
  request.body = data.substr(head_end + 4);
  // Reads until at least Content-Length bytes are in; with no such header the body is only what
  // came with the head.
  while (request.body.size() < length) {
    int got = SSL_read(ssl, buffer, sizeof buffer);
    if (got <= 0) return false;
    request.body.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

// The length is passed separately so stalled and endless replies can announce more than the body
// holds.
std::string reply_head(const StubReply& reply, std::size_t content_length) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Stub Reason\r\n";
  for (const auto& [name, value] : reply.headers) head.append(name).append(": ").append(value).append("\r\n");
  // "Connection: close" tells the client not to reuse the connection, since each one serves a
  // single request.
  head += "Content-Length: " + std::to_string(content_length) + "\r\nConnection: close\r\n\r\n";
  return head;
}

}  // namespace

// Name matching ignores case and returns the first match. An absent header gives an empty string,
// which has_header tells apart from an empty value.
std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (lower(key) == lower(name)) return value;
  }
  return {};
}

bool RecordedRequest::has_header(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return lower(h.first) == lower(name); });
}

StubReply StubReply::with(unsigned status, std::string body,
                          std::vector<std::pair<std::string, std::string>> headers) {
  StubReply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.headers = std::move(headers);
  return reply;
}

StubReply StubReply::silent() {
  StubReply reply;
  reply.kind = Kind::silent;
  return reply;
}

StubReply StubReply::no_head() {
  StubReply reply;
  reply.kind = Kind::no_head;
  return reply;
}

// Sends the head announcing announced_length and only first_part, then holds the connection until
// the stub stops.
StubReply StubReply::stalled_body(unsigned status, std::string first_part, std::size_t announced_length) {
  StubReply reply;
  reply.kind = Kind::stalled_body;
  reply.status = status;
  reply.body = std::move(first_part);
  reply.announced_length = announced_length;
  return reply;
}

// Repeats piece until at least announced_length bytes have gone out. For a 1000-byte piece and
// 2500 announced, three pieces, 3000 bytes, are sent.
StubReply StubReply::endless_body(unsigned status, std::string piece, std::size_t announced_length) {
  StubReply reply = stalled_body(status, std::move(piece), announced_length);
  reply.kind = Kind::endless_body;
  return reply;
}

// Keeps the OpenSSL context out of the header.
struct HttpsStub::Tls {
  std::unique_ptr<SSL_CTX, CtxFree> context;
};

HttpsStub::HttpsStub(Certificate certificate) : tls_(std::make_unique<Tls>()) {
  // Requests to loopback must never go through a proxy named in the environment.
  for (const char* name :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    unsetenv(name);
  }
  // A client that hangs up while a reply is written must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);

  KeyPair ca = make_certificate("Quorvella Test CA", true, nullptr, 1);
  ca_pem_ = pem_text(ca.cert.get());
  // Stays empty unless a foreign issuer is asked for.
  KeyPair foreign_ca;
  const KeyPair* issuer = &ca;
  // The foreign CA signs the server certificate, while ca_pem_ still holds the test CA. A client
  // trusting ca_pem_ then meets a chain it cannot verify.
  if (certificate == Certificate::foreign) {
    foreign_ca = make_certificate("Foreign Test CA", true, nullptr, 2);
    issuer = &foreign_ca;
  }
  KeyPair server = make_certificate("127.0.0.1", false, issuer, 3);

  tls_->context.reset(SSL_CTX_new(TLS_server_method()));
  require(tls_->context != nullptr, "TLS context");
  require(SSL_CTX_use_certificate(tls_->context.get(), server.cert.get()) == 1, "server certificate");
  require(SSL_CTX_use_PrivateKey(tls_->context.get(), server.key.get()) == 1, "server key");

  // SOCK_CLOEXEC keeps the socket from leaking into child processes.
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  require(listen_fd_ >= 0, "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname reads it back into port_.
  address.sin_port = 0;
  require(bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
  require(listen(listen_fd_, 64) == 0, "listen");
  socklen_t length = sizeof address;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The acceptor starts last, once everything it uses is set up.
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpsStub::~HttpsStub() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Shutting down every open connection wakes threads blocked reading or writing on it.
    for (int fd : open_fds_) shutdown(fd, SHUT_RDWR);
  }
  // Wakes connection threads held in wait_for_stop.
  stop_signal_.notify_all();
  // Shutting down the listening socket makes the blocked accept4 return, so the acceptor sees
  // stopping_.
  shutdown(listen_fd_, SHUT_RDWR);
  // The listening socket is closed only after the acceptor is joined, so its number cannot be
  // reused while accept4 may still use it.
  acceptor_.join();
  close(listen_fd_);
  // The acceptor has ended, so the list of connections no longer grows.
  for (std::thread& connection : connections_) connection.join();
}

std::string HttpsStub::base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

// Replies queue in order, one used per accepted connection.
void HttpsStub::reply(StubReply reply) {
  std::lock_guard lock(mutex_);
  replies_.push_back(std::move(reply));
}

// Returns a copy taken under the lock, so a test can read it while connections are still served.
std::vector<RecordedRequest> HttpsStub::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

StubReply HttpsStub::next_reply() {
  std::lock_guard lock(mutex_);
  // A connection with nothing scripted gets a 500 rather than waiting.
  if (replies_.empty()) return StubReply::with(500, "no reply scripted");
  StubReply reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

void HttpsStub::wait_for_stop() {
  std::unique_lock lock(mutex_);
  // Blocks until the destructor sets stopping_; the predicate guards against spurious wakeups.
  stop_signal_.wait(lock, [this] { return stopping_; });
}

void HttpsStub::accept_loop() {
  for (;;) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // Locks only after accept4 returns, so the destructor can take the lock while the acceptor
    // waits.
    std::lock_guard lock(mutex_);
    if (stopping_) {
      // A connection accepted during shutdown is closed at once, not served.
      if (fd >= 0) close(fd);
      return;
    }
    // A failed accept is retried unless the stub is stopping.
    if (fd < 0) continue;
    // The descriptor is recorded before its thread starts, so the destructor can shut it down.
    open_fds_.push_back(fd);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void HttpsStub::serve(int fd) {
  // The reply is taken before the handshake, so replies pair with connections in accept order.
  StubReply reply = next_reply();
  if (reply.kind == StubReply::Kind::silent) {
    // A silent reply does no handshake at all and just holds the connection open.
    wait_for_stop();
  } else {
    std::unique_ptr<SSL, SslFree> ssl(SSL_new(tls_->context.get()));
    SSL_set_fd(ssl.get(), fd);
    RecordedRequest request;
    // When the handshake fails or the client leaves early, nothing is recorded.
    if (SSL_accept(ssl.get()) == 1 && read_request(ssl.get(), request)) {
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
      }
      switch (reply.kind) {
        case StubReply::Kind::respond:
          if (write_all(ssl.get(), reply_head(reply, reply.body.size())) &&
              write_all(ssl.get(), reply.body)) {
            // Closes the TLS session only after the whole reply went out.
            SSL_shutdown(ssl.get());
          }
          break;
        case StubReply::Kind::stalled_body:
          write_all(ssl.get(), reply_head(reply, reply.announced_length));
          write_all(ssl.get(), reply.body);
          wait_for_stop();
          break;
        case StubReply::Kind::endless_body: {
          bool writing = write_all(ssl.get(), reply_head(reply, reply.announced_length));
          for (std::size_t sent = 0; writing && sent < reply.announced_length; sent += reply.body.size()) {
            writing = write_all(ssl.get(), reply.body);
          }
          break;
        }
        // The request was read and recorded, but no reply head is ever sent.
        case StubReply::Kind::no_head:
        case StubReply::Kind::silent:
          wait_for_stop();
          break;
      }
    }
    // Clears this thread's OpenSSL error queue so errors from this connection are not left behind.
    ERR_clear_error();
  }
  std::lock_guard lock(mutex_);
  // The descriptor leaves the list under the lock before it is closed, so the destructor never
  // shuts down a closed or reused number.
  open_fds_.erase(std::find(open_fds_.begin(), open_fds_.end(), fd));
  close(fd);
}

}  // namespace quorvella::test_support
