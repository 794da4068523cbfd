#include "net/api_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>

#include "net/http_status.h"
#include "net/trusted_roots.h"
#include "support/https_stub.h"

namespace quorvella::net {
namespace {

using namespace std::chrono_literals;
using test_support::HttpsStub;
using test_support::StubReply;

class ApiClientTest : public ::testing::Test {
 protected:
  SendResult send(HttpRequest request, std::chrono::milliseconds total_limit = 10s,
                  BodyReading reading = BodyReading::always, std::chrono::milliseconds connect_limit = 20s) {
    return api_client(HttpSettings{stub.ca_pem(), connect_limit}, total_limit)
        .send(std::move(request), reading);
  }
  HttpRequest get(const std::string& target) {
    return HttpRequest{HttpMethod::get, stub.base_url() + target, {}, {}};
  }

  HttpsStub stub;
};

TEST_F(ApiClientTest, PostsTheBodyAndHeadersAndReadsTheReply) {
  stub.reply(StubReply::with(201, "created \xff", {{"X-Reply", "yes"}}));
  HttpRequest request{HttpMethod::post,
                      stub.base_url() + "/v1/messages",
                      {{"x-api-key", "sk-ant-\xc3\xa9\tx"}, {"content-type", "application/json"}},
                      R"({"a":1})"};
  SendResult sent = send(std::move(request));
  ASSERT_TRUE(sent.ok()) << error_chain_text(sent.error());
  EXPECT_EQ(sent.response().status, 201u);
  EXPECT_TRUE(sent.response().body_read);
  EXPECT_EQ(sent.response().body, "created \xff");  // bytes as received; callers decode
  EXPECT_FALSE(sent.response().body_error);

  ASSERT_EQ(stub.requests().size(), 1u);
  const test_support::RecordedRequest seen = stub.requests()[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/v1/messages");
  // Letters outside ASCII and tabs may stand in a header value.
  EXPECT_EQ(seen.header("x-api-key"), "sk-ant-\xc3\xa9\tx");
  EXPECT_EQ(seen.header("content-type"), "application/json");
  EXPECT_EQ(seen.body, R"({"a":1})");
  EXPECT_FALSE(seen.has_header("expect"));
}

TEST_F(ApiClientTest, GetSendsNoBodyAndNoContentType) {
  stub.reply(StubReply::with(200, "{}"));
  HttpRequest request = get("/reverse?format=json&lat=10&lon=-0.5");
  request.headers = {{"User-Agent", "Quorvella/test"}};
  SendResult sent = send(std::move(request));
  ASSERT_TRUE(sent.ok()) << error_chain_text(sent.error());
  const test_support::RecordedRequest seen = stub.requests().at(0);
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, "/reverse?format=json&lat=10&lon=-0.5");
  EXPECT_EQ(seen.header("user-agent"), "Quorvella/test");
  EXPECT_FALSE(seen.has_header("content-type"));
  EXPECT_TRUE(seen.body.empty());
}

TEST_F(ApiClientTest, LargeBodiesTravelWholeBothWays) {
  std::string upload(3 << 20, 'u');
  std::string download((1 << 20) + 12345, 'd');
  stub.reply(StubReply::with(200, download));
  SendResult sent =
      send(HttpRequest{HttpMethod::post, stub.base_url() + "/v1/messages", {}, upload, {.success = 8 << 20}});
  ASSERT_TRUE(sent.ok()) << error_chain_text(sent.error());
  EXPECT_EQ(sent.response().body.size(), download.size());
  EXPECT_EQ(stub.requests().at(0).body.size(), upload.size());
}

TEST_F(ApiClientTest, EveryStatusClassIsAResponse) {
  for (unsigned status : {200u, 204u, 302u, 404u, 418u, 500u, 599u}) {
    stub.reply(
        StubReply::with(status, status == 204 ? "" : "body", {{"Location", "https://example.invalid/"}}));
    SendResult sent = send(get("/"));
    ASSERT_TRUE(sent.ok()) << status << ": " << error_chain_text(sent.error());
    EXPECT_EQ(sent.response().status, status);
    EXPECT_EQ(sent.response().success(), status / 100 == 2);
  }
  // The redirect was not followed: one request per status.
  EXPECT_EQ(stub.requests().size(), 7u);
}

TEST_F(ApiClientTest, ConnectLimitEndsAHandshakeThatNeverStarts) {
  stub.reply(StubReply::silent());
  auto started = std::chrono::steady_clock::now();
  SendResult sent = send(get("/"), 30s, BodyReading::always, 300ms);
  ASSERT_FALSE(sent.ok());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  EXPECT_EQ(sent.error().text, "error sending request for url (" + stub.base_url() + "/)");
  EXPECT_NE(error_chain_text(sent.error()).find("Timeout was reached"), std::string::npos);
}

TEST_F(ApiClientTest, TotalLimitBeforeTheHeadFailsTheRequest) {
  stub.reply(StubReply::no_head());
  SendResult sent = send(get("/reverse?format=json&lat=1&lon=2"), 500ms);
  ASSERT_FALSE(sent.ok());
  std::string text = error_chain_text(sent.error());
  // The whole address, query included, names the failed request.
  EXPECT_EQ(text.rfind("error sending request for url (" + stub.base_url() +
                           "/reverse?format=json&lat=1&lon=2)"
                           " \u2014 caused by: Timeout was reached",
                       0),
            0u)
      << text;
  EXPECT_EQ(stub.requests().size(), 1u);
}

TEST_F(ApiClientTest, TotalLimitWhileReadingTheBodyIsABodyError) {
  stub.reply(StubReply::stalled_body(200, "{\"par", 100));
  SendResult sent = send(get("/"), 700ms);
  ASSERT_TRUE(sent.ok()) << error_chain_text(sent.error());
  const HttpResponse& response = sent.response();
  EXPECT_EQ(response.status, 200u);
  ASSERT_TRUE(response.body_error);
  EXPECT_EQ(response.body_error->text, "request or response body error");
  EXPECT_EQ(response.body_error->causes.at(0), "Timeout was reached");
  EXPECT_EQ(response.body, "{\"par");
}

TEST_F(ApiClientTest, AnUnwantedBodyIsNotWaitedFor) {
  struct Case {
    unsigned status;
    BodyReading reading;
  };
  for (Case c : {Case{503, BodyReading::only_on_success}, Case{200, BodyReading::only_on_failure}}) {
    // The body would stall past the limit if it were read.
    stub.reply(StubReply::stalled_body(c.status, "partial", 1000));
    SendResult sent = send(get("/"), 1500ms, c.reading);
    ASSERT_TRUE(sent.ok()) << error_chain_text(sent.error());
    EXPECT_EQ(sent.response().status, c.status);
    EXPECT_FALSE(sent.response().body_read);
    EXPECT_FALSE(sent.response().body_error) << c.status;
    EXPECT_TRUE(sent.response().body.empty());
  }
}

// A server may send a body without end: the client reads up to the request's cap and no further.
TEST_F(ApiClientTest, BodiesAreReadUpToTheirCap) {
  const std::size_t endless = std::size_t{1} << 40;
  const std::string piece(4096, 'b');
  struct Case {
    const char* what;
    StubReply reply;
    std::size_t body_size;
    const char* body_error;  // nullptr: none
  };
  const Case cases[] = {
      {"a success body without end fails to read", StubReply::endless_body(200, piece, endless), 0,
       "response body larger than 256 KiB"},
      {"an error body without end is cut at its cap", StubReply::endless_body(500, piece, endless), 64 << 10,
       nullptr},
      {"a success body of exactly the cap is read whole", StubReply::with(200, std::string(256 << 10, 'b')),
       256 << 10, nullptr},
      {"an error body of exactly the cap is read whole", StubReply::with(503, std::string(64 << 10, 'b')),
       64 << 10, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stub.reply(c.reply);
    const auto started = std::chrono::steady_clock::now();
    SendResult sent = send(get("/"), 30s);
    ASSERT_TRUE(sent.ok()) << error_chain_text(sent.error());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    const HttpResponse& response = sent.response();
    if (c.body_error == nullptr) {
      EXPECT_FALSE(response.body_error) << error_chain_text(*response.body_error);
      EXPECT_EQ(response.body.size(), c.body_size);
    } else {
      ASSERT_TRUE(response.body_error);
      EXPECT_EQ(error_chain_text(*response.body_error), c.body_error);
      EXPECT_LE(response.body.size(), std::size_t{256} << 10);
    }
  }
}

TEST_F(ApiClientTest, TheCallerChoosesTheCaps) {
  stub.reply(StubReply::with(200, std::string(5000, 'b')));
  HttpRequest request = get("/");
  request.body_caps = {.success = 4096, .failure = 16};
  SendResult sent = send(std::move(request));
  ASSERT_TRUE(sent.ok()) << error_chain_text(sent.error());
  ASSERT_TRUE(sent.response().body_error);
  EXPECT_EQ(sent.response().body_error->text, "response body larger than 4 KiB");

  stub.reply(StubReply::with(404, "a long page that explains nothing"));
  request = get("/");
  request.body_caps = {.success = 4096, .failure = 16};
  sent = send(std::move(request));
  ASSERT_TRUE(sent.ok()) << error_chain_text(sent.error());
  EXPECT_FALSE(sent.response().body_error);
  EXPECT_EQ(sent.response().body, "a long page that");
}

TEST(ApiClientTrust, ACertificateFromAnotherAuthorityIsRefused) {
  HttpsStub foreign(HttpsStub::Certificate::foreign);
  foreign.reply(StubReply::with(200, "{}"));
  SendResult sent = api_client(HttpSettings{foreign.ca_pem(), 20s}, 10s)
                        .send(HttpRequest{HttpMethod::get, foreign.base_url() + "/", {}, {}});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().text, "error sending request for url (" + foreign.base_url() + "/)");
  EXPECT_NE(error_chain_text(sent.error()).find("certificate"), std::string::npos)
      << error_chain_text(sent.error());
  EXPECT_TRUE(foreign.requests().empty());
}

TEST(ApiClientTrust, TheBundledRootsDoNotTrustTheTestAuthority) {
  HttpsStub stub;
  stub.reply(StubReply::with(200, "{}"));
  SendResult sent = api_client(HttpSettings{bundled_trusted_roots(), 20s}, 10s)
                        .send(HttpRequest{HttpMethod::get, stub.base_url() + "/", {}, {}});
  EXPECT_FALSE(sent.ok());
  EXPECT_NE(bundled_trusted_roots().find("-----BEGIN CERTIFICATE-----"), std::string::npos);
}

TEST_F(ApiClientTest, ControlCharactersInHeaderValuesStopTheRequestBeforeSending) {
  for (const std::string& key :
       std::initializer_list<std::string>{"sk-a\nb", "sk-a\rb", std::string("sk-a\0b", 6),
                                          "sk-a\x7f"
                                          "b",
                                          "sk-a\x1b"
                                          "b"}) {
    HttpRequest request = get("/");
    request.headers = {{"x-api-key", key}};
    SendResult sent = send(std::move(request));
    ASSERT_FALSE(sent.ok());
    std::string text = error_chain_text(sent.error());
    EXPECT_EQ(
        text,
        "builder error \u2014 caused by: invalid value for header x-api-key: it holds a control character");
  }
  EXPECT_TRUE(stub.requests().empty());
}

TEST(ApiClientStatic, UnreachableHttpAddressesAreRefused) {
  // Keys never travel in clear text.
  SendResult sent =
      api_client(HttpSettings{}, 5s).send(HttpRequest{HttpMethod::get, "http://127.0.0.1:9/", {}, {}});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().text, "error sending request for url (http://127.0.0.1:9/)");
}

TEST(ErrorChainText, JoinsEveryCauseInOrder) {
  EXPECT_EQ(error_chain_text(HttpError{"error sending request", {}}), "error sending request");
  EXPECT_EQ(error_chain_text(HttpError{"T1", {"T2", "T3"}}), "T1 \u2014 caused by: T2 \u2014 caused by: T3");
  EXPECT_EQ(error_chain_text(HttpError{"T1", {""}}), "T1 \u2014 caused by: ");
}

TEST(StatusText, NamesStandardCodesAndMarksOthers) {
  struct Case {
    unsigned status;
    const char* text;
  };
  for (Case c : {Case{200, "200 OK"}, Case{401, "401 Unauthorized"}, Case{403, "403 Forbidden"},
                 Case{418, "418 I'm a teapot"}, Case{429, "429 Too Many Requests"},
                 Case{500, "500 Internal Server Error"}, Case{503, "503 Service Unavailable"},
                 Case{599, "599 <unknown status code>"}, Case{299, "299 <unknown status code>"}}) {
    EXPECT_EQ(status_text(c.status), c.text);
  }
}

}  // namespace
}  // namespace quorvella::net
