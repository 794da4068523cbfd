#include "vision/api_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/https_stub.h"
#include "vision/http_status.h"

namespace quorvella::vision {
namespace {

using namespace std::chrono_literals;
using test_support::HttpsStub;
using test_support::StubReply;

HttpSettings trusting(const HttpsStub& stub, std::chrono::milliseconds connect_limit = 20s) {
  return HttpSettings{stub.ca_pem(), connect_limit};
}

TEST(ApiClient, PostsTheBodyAndHeadersAndReadsTheReply) {
  HttpsStub stub;
  stub.reply(StubReply::with(201, "created \xff", {{"X-Reply", "yes"}}));
  HttpRequest request{HttpMethod::post,
                      stub.base_url() + "/v1/messages",
                      {{"x-api-key", "sk-ant-\xc3\xa9"}, {"content-type", "application/json"}},
                      R"({"a":1})"};
  SendResult sent = api_client(trusting(stub), 5s).send(std::move(request));
  ASSERT_TRUE(sent.ok()) << error_chain_text(sent.error());
  EXPECT_EQ(sent.response().status, 201u);
  EXPECT_EQ(sent.response().body, "created \xff");
  EXPECT_FALSE(sent.response().body_error);

  ASSERT_EQ(stub.requests().size(), 1u);
  const test_support::RecordedRequest seen = stub.requests()[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/v1/messages");
  EXPECT_EQ(seen.header("x-api-key"), "sk-ant-\xc3\xa9");
  EXPECT_EQ(seen.header("content-type"), "application/json");
  EXPECT_EQ(seen.body, R"({"a":1})");
  EXPECT_FALSE(seen.has_header("expect"));
}

}  // namespace
}  // namespace quorvella::vision
