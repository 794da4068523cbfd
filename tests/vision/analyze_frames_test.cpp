#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "media/commands.h"
#include "support/https_stub.h"
#include "support/memory_key_store.h"
#include "vision/commands.h"
#include "vision/key_store.h"
#include "vision/tagging_prompt.h"

namespace quorvella::vision {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::HttpsStub;
using test_support::StubReply;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string base64(const std::string& bytes) {
  std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

const std::string model_answer =
    "```json\n{\"title\":\"Test pattern\",\"description\":\"Colour bars.\",\"keywords\":[\"bars\",\"test\"],"
    "\"confidence\":0.4,\"locationGuess\":null}\n```";
const std::string expected_reply =
    R"({"title":"Test pattern","description":"Colour bars.","keywords":["bars","test"],"locationGuess":null})";

std::string claude_reply(const std::string& text) {
  return nlohmann::json{{"id", "msg_1"},
                        {"model", "claude-sonnet-5-5"},
                        {"content", {{{"type", "text"}, {"text", text}}}},
                        {"usage", {{"input_tokens", 10}}}}
      .dump();
}

std::string openai_reply(const std::string& content) {
  return nlohmann::json{
      {"id", "chatcmpl-1"},
      {"choices", {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}}}}}}
      .dump();
}

class AnalyzeFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "analyze-frames-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    suite_folder_ = new fs::path(pattern);
    const fs::path clip = *suite_folder_ / "clip.mp4";
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x180:rate=10 -t 3 "
        "-pix_fmt yuv420p '" +
        clip.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() {
    fs::remove_all(*suite_folder_);
    delete suite_folder_;
  }

  void SetUp() override {
    tools_.temp_folder = *suite_folder_ / "temp";
    fs::create_directories(tools_.temp_folder);
    auto listed = media::extract_frames(tools_, (*suite_folder_ / "clip.mp4").string(), 1.0);
    ASSERT_TRUE(listed) << listed.error();
    frames_ = nlohmann::json::parse(listed.value().text).get<std::vector<std::string>>();
    ASSERT_GE(frames_.size(), 2u);

    keys_ = std::make_shared<test_support::MemoryKeyStore>();
    keys_->secrets = {{"claude", "sk-ant-test"}, {"openai", "sk-openai-test"}};
    services_.anthropic_base_url = stub_.base_url();
    services_.openai_base_url = stub_.base_url();
    services_.http.trusted_roots_pem = stub_.ca_pem();
    services_.analysis_limit = 20s;
    services_.keys = keys_;
  }
  void TearDown() override { fs::remove_all(tools_.temp_folder); }

  core::CommandResult analyze(const std::vector<std::string>& frames, const std::string& provider,
                              std::uint32_t count = 20,
                              const std::vector<std::string>& vocabulary = {"sunset"},
                              const std::string& notes = "Calm.") {
    return analyze_frames(services_, tools_, frames, provider, count, vocabulary, notes);
  }

  static fs::path* suite_folder_;
  HttpsStub stub_;
  media::ToolSettings tools_;
  std::shared_ptr<test_support::MemoryKeyStore> keys_;
  VisionServices services_;
  std::vector<std::string> frames_;
};

fs::path* AnalyzeFrames::suite_folder_ = nullptr;

TEST_F(AnalyzeFrames, ClaudeGetsTheFramesThenTheInstruction) {
  stub_.reply(StubReply::with(200, claude_reply(model_answer)));
  auto result = analyze(frames_, "claude-sonnet", 0, {"sunset", "beach"}, "  Calm.\n");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value().text, expected_reply);

  const auto requests = stub_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/v1/messages");
  EXPECT_EQ(request.header("x-api-key"), "sk-ant-test");
  EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_FALSE(request.has_header("authorization"));

  const auto body = nlohmann::json::parse(request.body);
  EXPECT_EQ(body.dump(), request.body);  // compact, keys in ascending order
  EXPECT_EQ(body["model"], "claude-sonnet-5-5");
  EXPECT_EQ(body["max_tokens"], 1024);
  const auto& content = body["messages"][0]["content"];
  ASSERT_EQ(content.size(), frames_.size() + 1);
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    EXPECT_EQ(content[i]["type"], "image");
    EXPECT_EQ(content[i]["source"]["media_type"], "image/jpeg");
    EXPECT_EQ(content[i]["source"]["data"], base64(file_bytes(frames_[i]))) << frames_[i];
  }
  EXPECT_EQ(content.back()["type"], "text");
  EXPECT_EQ(content.back()["text"], build_tagging_prompt(0, {"sunset", "beach"}, "Calm."));
}

TEST_F(AnalyzeFrames, OpenAiGetsTheInstructionThenTheFrames) {
  stub_.reply(StubReply::with(200, openai_reply(model_answer)));
  auto result = analyze(frames_, "gpt-6-luna", 1000);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value().text, expected_reply);

  const auto requests = stub_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.target, "/v1/chat/completions");
  EXPECT_EQ(request.header("authorization"), "Bearer sk-openai-test");
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_FALSE(request.has_header("x-api-key"));

  const auto body = nlohmann::json::parse(request.body);
  EXPECT_EQ(body.dump(), request.body);
  EXPECT_EQ(body["model"], "gpt-6-luna");
  EXPECT_EQ(body["max_completion_tokens"], 8192);
  EXPECT_FALSE(body.contains("max_tokens"));
  const auto& content = body["messages"][0]["content"];
  ASSERT_EQ(content.size(), frames_.size() + 1);
  EXPECT_EQ(content[0]["text"], build_tagging_prompt(1000, {"sunset"}, "Calm."));
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    EXPECT_EQ(content[i + 1]["type"], "image_url");
    EXPECT_EQ(content[i + 1]["image_url"]["url"], "data:image/jpeg;base64," + base64(file_bytes(frames_[i])));
  }
}

TEST_F(AnalyzeFrames, EachCallSendsItsOwnRequest) {
  stub_.reply(StubReply::with(200, claude_reply(model_answer)));
  stub_.reply(StubReply::with(200, claude_reply(model_answer)));
  EXPECT_TRUE(analyze(frames_, "claude-haiku"));
  EXPECT_TRUE(analyze(frames_, "claude-haiku"));
  const auto requests = stub_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(requests[1].body)["model"], "claude-haiku-5-5");
  EXPECT_EQ(keys_->reads, 2);
}

struct ReplyCase {
  std::string provider;
  unsigned status;
  std::string body;
  std::string message;  // empty: the model answer is read
};

TEST_F(AnalyzeFrames, ProviderRepliesBecomeTheirMessages) {
  const std::string claude_error = R"({"type":"error","error":{"type":"authentication_error"}})";
  const std::vector<ReplyCase> cases{
      {"claude-opus", 401, claude_error, "Claude API error (401 Unauthorized): " + claude_error},
      {"claude-opus", 429, "slow down", "Claude API error (429 Too Many Requests): slow down"},
      {"gpt-4o", 500, "oops \xff", "OpenAI API error (500 Internal Server Error): oops \xEF\xBF\xBD"},
      {"gpt-4o", 599, "", "OpenAI API error (599 <unknown status code>): "},
      {"claude-opus", 200, "not json",
       "Couldn't parse Claude's response shape: expected ident at line 1 column 2"},
      {"claude-opus", 200, R"({"id":"x"})",
       "Couldn't parse Claude's response shape: missing field `content` at line 1 column 10"},
      {"claude-opus", 200, R"({"content":[{"text":"x"}]})",
       "Couldn't parse Claude's response shape: missing field `type` at line 1 column 24"},
      {"gpt-4o", 200, R"({"choices":{}})",
       "Couldn't parse OpenAI's response shape: invalid type: map, expected a sequence at line 1 column 11"},
      {"gpt-4o", 200, R"({"choices":[{"index":0}]})",
       "Couldn't parse OpenAI's response shape: missing field `message` at line 1 column 23"},
      {"claude-opus", 200, R"({"content":[]})", "Claude's response had no text content"},
      {"claude-opus", 200, R"({"content":[{"type":"tool_use"},{"type":"Text","text":"x"}]})",
       "Claude's response had no text content"},
      {"claude-opus", 200, R"({"content":[{"type":"text","text":null},{"type":"text","text":"{}"}]})",
       "Claude's response had no text content"},
      {"claude-opus", 200,
       R"({"content":[{"type":"thinking","thinking":"hm"},{"type":"text","text":)" +
           nlohmann::json(model_answer).dump() + "}]}",
       ""},
      {"claude-opus", 200, R"({"content":[{"type":"text","text":""}]})",
       "Couldn't parse the model's response as JSON: EOF while parsing a value at line 1 column 0\nResponse "
       "was: "},
      {"gpt-6-sol", 200, R"({"choices":[]})", "gpt-6-sol's response had no message content"},
      {"gpt-4o", 200, R"({"choices":[{"message":{"content":null}}]})",
       "gpt-4o's response had no message content"},
      {"gpt-4o", 200, R"({"choices":[{"message":{"content":" \n\n "}}]})",
       "gpt-4o's response had no message content"},
      {"gpt-4o", 200, R"({"choices":[{"message":{}},{"message":{"content":"{}"}}]})",
       "gpt-4o's response had no message content"},
      {"gpt-4o", 200, openai_reply(" \n" + model_answer), ""},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.provider + " " + std::to_string(c.status) + " " + c.body);
    stub_.reply(StubReply::with(c.status, c.body));
    auto result = analyze({frames_.front()}, c.provider);
    if (c.message.empty()) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(result.value().text, expected_reply);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.message);
    }
  }
  EXPECT_EQ(stub_.requests().size(), cases.size());
}

// Replies of any size are read only up to a cap, and a message quotes only the start of what came back.
TEST_F(AnalyzeFrames, OversizedRepliesAreCappedAndQuotedShort) {
  const std::string piece(64 << 10, 'x');
  const std::size_t hundred_megabytes = std::size_t{100} << 20;
  const std::string quoted = std::string(2000, 'x') + "\u2026 (cut)";

  stub_.reply(StubReply::endless_body(500, piece, hundred_megabytes));
  auto result = analyze({frames_.front()}, "claude-haiku");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Claude API error (500 Internal Server Error): " + quoted);

  stub_.reply(StubReply::endless_body(200, piece, std::size_t{1} << 40));
  result = analyze({frames_.front()}, "gpt-4o");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Couldn't read OpenAI's response: response body larger than 8 MiB");

  // An answer that is not the requested object is quoted short as well.
  stub_.reply(StubReply::with(200, claude_reply(std::string(5'000'000, 'x'))));
  result = analyze({frames_.front()}, "claude-haiku");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Couldn't parse the model's response as JSON: ")) << result.error();
  EXPECT_TRUE(result.error().ends_with("\nResponse was: " + quoted)) << result.error().substr(0, 200);
  EXPECT_LT(result.error().size(), 3000u);
}

TEST_F(AnalyzeFrames, ALongAnswerIsPassedOnWhole) {
  std::vector<std::string> keywords(2000, "a keyword of some length");
  const std::string description(200'000, 'd');
  const std::string answer =
      nlohmann::json{{"title", "t"}, {"description", description}, {"keywords", keywords}}.dump();
  stub_.reply(StubReply::with(200, openai_reply(answer)));
  auto result = analyze({frames_.front()}, "gpt-4o");
  ASSERT_TRUE(result) << result.error().substr(0, 200);
  const auto reply = nlohmann::json::parse(result.value().text);
  EXPECT_EQ(reply["description"], description);
  EXPECT_EQ(reply["keywords"].size(), keywords.size());
}

TEST_F(AnalyzeFrames, StalledRepliesEndAtTheLimit) {
  services_.analysis_limit = 1s;
  stub_.reply(StubReply::no_head());
  auto result = analyze(frames_, "claude-haiku");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Claude request failed: error sending request for url (" +
                                         stub_.base_url() + "/v1/messages)"))
      << result.error();

  stub_.reply(StubReply::stalled_body(200, R"({"choices":[)", 500));
  result = analyze(frames_, "gpt-4o");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Couldn't read OpenAI's response: request or response body error"))
      << result.error();
  EXPECT_EQ(result.error().find("caused by"), std::string::npos) << result.error();
}

TEST_F(AnalyzeFrames, ChecksComeBeforeAnyKeyOrRequest) {
  std::vector<std::string> outside = frames_;
  const fs::path stray = tools_.temp_folder / "frame_001.jpg";
  fs::copy_file(frames_.front(), stray);
  outside.back() = stray.string();

  struct CheckCase {
    std::vector<std::string> frames;
    std::string provider;
    std::string message;
  };
  const std::vector<CheckCase> cases{
      {{}, "no-such-model", "No frames to analyze."},
      {outside, "claude-haiku", "Refusing to send a file that isn't an extracted frame."},
      {{"relative/frame_001.jpg"}, "claude-haiku", "Refusing to send a file that isn't an extracted frame."},
      {frames_, "Claude-Haiku", "Unknown provider: Claude-Haiku"},
      {frames_, " gpt-4o", "Unknown provider:  gpt-4o"},
      {frames_, "claude-haiku ", "Unknown provider: claude-haiku "},
  };
  for (const CheckCase& c : cases) {
    auto result = analyze(c.frames, c.provider);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error(), c.message);
  }
  EXPECT_EQ(keys_->reads, 0);
  EXPECT_TRUE(stub_.requests().empty());
}

TEST_F(AnalyzeFrames, KeyProblemsSendNothing) {
  keys_->secrets = {{"openai", " \t\xC2\xA0\n"}};
  auto result = analyze(frames_, "gpt-4o");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No OpenAI API key set \xE2\x80\x94 add one under API keys in the sidebar.");

  result = analyze(frames_, "claude-opus");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No Claude API key set \xE2\x80\x94 add one under API keys in the sidebar.");

  keys_->failing["claude"] = "the keyring is locked";
  result = analyze(frames_, "claude-opus");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Couldn't read the claude API key from the keychain: the keyring is locked");
  keys_->failing.clear();

  // A key that can't stand in a header fails the request before anything is sent.
  keys_->secrets = {{"claude", "sk-ant\nX-Other: 1"}};
  result = analyze(frames_, "claude-opus");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Claude request failed: builder error")) << result.error();
  EXPECT_TRUE(stub_.requests().empty());
}

TEST_F(AnalyzeFrames, KeyIsSentExactlyAsStored) {
  // The blank inside the header value shows that nothing was trimmed.
  keys_->secrets = {{"openai", " sk-padded"}};
  stub_.reply(StubReply::with(200, openai_reply(model_answer)));
  ASSERT_TRUE(analyze(frames_, "gpt-4o"));
  ASSERT_EQ(stub_.requests().size(), 1u);
  EXPECT_EQ(stub_.requests()[0].header("authorization"), "Bearer  sk-padded");
}

}  // namespace
}  // namespace quorvella::vision
