#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/https_stub.h"
#include "support/memory_key_store.h"
#include "vision/commands.h"

namespace quorvella::vision {
namespace {

using namespace std::chrono_literals;
using test_support::HttpsStub;
using test_support::StubReply;

class ValidateApiKeyTest : public ::testing::Test {
 protected:
  ValidateApiKeyTest() {
    services.anthropic_base_url = stub.base_url();
    services.openai_base_url = stub.base_url();
    services.http.trusted_roots_pem = stub.ca_pem();
    services.keys = keys;
  }
  std::string failure(const std::string& provider, const std::optional<std::string>& key) {
    core::CommandResult result = validate_api_key(services, provider, key);
    return result.ok() ? "success: " + result.value().text : result.error();
  }

  HttpsStub stub;
  std::shared_ptr<test_support::MemoryKeyStore> keys = std::make_shared<test_support::MemoryKeyStore>();
  VisionServices services;
};

// Our own headers, in the order received, leaving out those the client adds by itself.
std::vector<std::pair<std::string, std::string>> own_headers(const test_support::RecordedRequest& request) {
  std::vector<std::pair<std::string, std::string>> own;
  for (const auto& header : request.headers) {
    if (header.first != "Host" && header.first != "Accept" && header.first != "Content-Length")
      own.push_back(header);
  }
  return own;
}

TEST_F(ValidateApiKeyTest, SendsTheExactProbeOfEachProvider) {
  struct Case {
    const char* provider;
    const char* target;
    std::vector<std::pair<std::string, std::string>> headers;
    const char* body;
  };
  const Case cases[] = {
      {"claude",
       "/v1/messages",
       {{"x-api-key", "sk-typed"}, {"anthropic-version", "2023-06-01"}, {"content-type", "application/json"}},
       R"({"max_tokens":1,"messages":[{"content":"Hi","role":"user"}],"model":"claude-haiku-5-5"})"},
      {"openai",
       "/v1/chat/completions",
       {{"Authorization", "Bearer sk-typed"}, {"content-type", "application/json"}},
       R"({"max_tokens":1,"messages":[{"content":"Hi","role":"user"}],"model":"gpt-4o"})"},
  };
  for (const Case& c : cases) {
    HttpsStub fresh;
    services.anthropic_base_url = services.openai_base_url = fresh.base_url();
    services.http.trusted_roots_pem = fresh.ca_pem();
    fresh.reply(StubReply::with(200, "not json"));
    keys->secrets[c.provider] = "sk-stored";  // a typed key wins over the stored one
    core::CommandResult result = validate_api_key(services, c.provider, " \tsk-typed\n");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().text, "null");
    ASSERT_EQ(fresh.requests().size(), 1u);
    const test_support::RecordedRequest seen = fresh.requests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, c.target);
    EXPECT_EQ(own_headers(seen), c.headers);
    EXPECT_EQ(seen.body, c.body);
  }
  EXPECT_EQ(keys->reads, 0);
}

TEST_F(ValidateApiKeyTest, RefusalsBecomeMessages) {
  struct Case {
    const char* provider;
    unsigned status;
    std::string body;
    std::string message;
  };
  const Case cases[] = {
      {"claude", 401, R"({"error":"x"})",
       "Claude rejected this key \u2014 double check it's correct and active."},
      {"openai", 403, "", "OpenAI rejected this key \u2014 double check it's correct and active."},
      {"openai", 429, "slow down",
       "OpenAI rate-limited this request \u2014 the key itself may still be valid, try again in a moment."},
      {"claude", 500, " {\"error\": \"overloaded\"}\n",
       "Claude API error (500 Internal Server Error):  {\"error\": \"overloaded\"}\n"},
      {"openai", 418, "tea", "OpenAI API error (418 I'm a teapot): tea"},
      {"claude", 599, "odd \xff end", "Claude API error (599 <unknown status code>): odd \xef\xbf\xbd end"},
      {"claude", 302, "", "Claude API error (302 Found): "},
      // A long page is quoted by its start only.
      {"claude", 502, std::string(100'000, 'e'),
       "Claude API error (502 Bad Gateway): " + std::string(2000, 'e') + "\u2026 (cut)"},
  };
  for (const Case& c : cases) {
    stub.reply(StubReply::with(c.status, c.body));
    EXPECT_EQ(failure(c.provider, "sk-typed"), c.message);
  }
}

TEST_F(ValidateApiKeyTest, ABodyCutShortByTheLimitCountsAsEmpty) {
  services.key_check_limit = 700ms;
  stub.reply(StubReply::stalled_body(500, "partial", 100));
  EXPECT_EQ(failure("claude", "sk-typed"), "Claude API error (500 Internal Server Error): ");
}

TEST_F(ValidateApiKeyTest, ChoosesTheStoredKeyWhenNoneIsTyped) {
  keys->secrets["openai"] = "sk-stored";
  for (const std::optional<std::string>& typed :
       {std::optional<std::string>{}, std::optional<std::string>{" \n"}, std::optional<std::string>{""}}) {
    stub.reply(StubReply::with(200));
    EXPECT_EQ(failure("openai", typed), "success: null");
  }
  for (const auto& request : stub.requests()) EXPECT_EQ(request.header("authorization"), "Bearer sk-stored");
}

TEST_F(ValidateApiKeyTest, NoUsableKeyStopsBeforeAnyRequest) {
  EXPECT_EQ(failure("claude", std::nullopt), "Enter a key first.");
  EXPECT_EQ(failure("claude", "   "), "Enter a key first.");
  keys->secrets["claude"] = " \t ";
  EXPECT_EQ(failure("claude", std::nullopt), "Enter a key first.");
  keys->failing["openai"] = "the keyring is locked";
  EXPECT_EQ(failure("openai", std::nullopt),
            "Couldn't read the openai API key from the keychain: the keyring is locked");
  EXPECT_TRUE(stub.requests().empty());
}

TEST_F(ValidateApiKeyTest, UnknownProvidersAreNamedAsGiven) {
  EXPECT_EQ(failure("Claude", std::nullopt), "Unknown key provider: Claude");
  EXPECT_EQ(failure("Claude", "sk-typed"), "Unknown provider: Claude");
  EXPECT_TRUE(stub.requests().empty());
}

TEST_F(ValidateApiKeyTest, AKeyThatCannotStandInAHeaderIsNeverSent) {
  std::string message = failure("claude", "sk-ant-secret\nsecond-line");
  EXPECT_EQ(message.rfind("Couldn't reach Claude: builder error", 0), 0u) << message;
  EXPECT_EQ(message.find("secret"), std::string::npos) << message;
  EXPECT_TRUE(stub.requests().empty());
}

TEST_F(ValidateApiKeyTest, NoResponseWithinTheLimitIsUnreachable) {
  services.key_check_limit = 500ms;
  stub.reply(StubReply::no_head());
  std::string message = failure("openai", "sk-typed");
  EXPECT_EQ(message.rfind("Couldn't reach OpenAI: error sending request for url (" + stub.base_url() +
                              "/v1/chat/completions) \u2014 caused by: ",
                          0),
            0u)
      << message;
}

TEST_F(ValidateApiKeyTest, AnUntrustedServerIsUnreachable) {
  HttpsStub foreign(HttpsStub::Certificate::foreign);
  services.anthropic_base_url = foreign.base_url();
  std::string message = failure("claude", "sk-typed");
  EXPECT_EQ(message.rfind("Couldn't reach Claude: error sending request", 0), 0u) << message;
  EXPECT_TRUE(foreign.requests().empty());
}

}  // namespace
}  // namespace quorvella::vision
