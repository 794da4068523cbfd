#include "vision/request_bodies.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace quorvella::vision {
namespace {

namespace fs = std::filesystem;

std::string decode_base64(const std::string& text) {
  std::string bytes(text.size() / 4 * 3, '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  EXPECT_GE(length, 0);
  // The decoder keeps the padding's zero bytes; drop one per '='.
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
}

class RequestBodies : public ::testing::Test {
 protected:
  std::string write_file(const std::string& name, const std::string& bytes) {
    return folder_.write(name, bytes).string();
  }

  test_support::ScratchFolder folder_;
};

TEST(FrameMediaType, ByExtensionInAnyCase) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/t/frame_001.jpg", "image/jpeg"}, {"/t/a.jpeg", "image/jpeg"}, {"/t/a.gif", "image/jpeg"},
      {"/t/a.PNG", "image/png"},          {"/t/a.png", "image/png"},   {"/t/a.WebP", "image/webp"},
      {"/t/noextension", "image/jpeg"},   {"/t/.png", "image/jpeg"},   {"/t/a.tar.png", "image/png"},
      {"/t.png/frame", "image/jpeg"},     {"/t/a.", "image/jpeg"},     {"a.webp", "image/webp"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(frame_media_type(path), type) << path;
}

TEST_F(RequestBodies, Base64OfEveryLengthMatchesTheBytes) {
  std::vector<unsigned char> scratch;
  std::string all_bytes;
  for (int length = 0; length < 7; ++length) {
    all_bytes.push_back(static_cast<char>(0xF0 + length));
    const std::string bytes = all_bytes.substr(0, static_cast<std::size_t>(length));
    std::string out = "x";
    EXPECT_FALSE(append_frame_base64(write_file("f.bin", bytes), out, scratch));
    EXPECT_EQ(out.size(), 1 + (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(decode_base64(out.substr(1)), bytes);
  }
  std::string out;
  EXPECT_FALSE(append_frame_base64(write_file("m.bin", "Man"), out, scratch));
  EXPECT_FALSE(append_frame_base64(write_file("m.bin", "Ma"), out, scratch));
  EXPECT_EQ(out, "TWFuTWE=");
}

TEST_F(RequestBodies, UnreadableFrameNamesThePathAsGiven) {
  std::vector<unsigned char> scratch;
  std::string out;
  const std::string missing = (folder_ / "gone" / ".." / "frame_001.jpg").string();
  auto failure = append_frame_base64(missing, out, scratch);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message, "Couldn't read frame " + missing + ": No such file or directory");

  failure = append_frame_base64(folder_.path().string(), out, scratch);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message, "Couldn't read frame " + folder_.path().string() + ": Is a directory");

  const std::string good = write_file("frame_001.jpg", "abc");
  auto body = claude_request_body("m", {good, missing}, "p");
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error(), "Couldn't read frame " + missing + ": No such file or directory");
  body = openai_request_body("m", "p", {good, missing});
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error(), "Couldn't read frame " + missing + ": No such file or directory");
}

TEST_F(RequestBodies, ClaudeBodyHasFramesFirstThenTheInstruction) {
  const std::string first = write_file("frame_001.jpg", std::string("\xFF\xD8\x00jpeg", 7));
  const std::string second = write_file("frame_002.PNG", "png bytes");
  const std::string prompt = "Line one\n\"quoted\" \xE2\x80\x94 \\ end\t";
  auto body = claude_request_body("claude-haiku-5-5", {first, second}, prompt);
  ASSERT_TRUE(body) << body.error();

  const auto parsed = nlohmann::json::parse(body.value());
  // nlohmann sorts keys and writes compactly: the same text means compact, sorted and escaped alike.
  EXPECT_EQ(parsed.dump(), body.value());
  EXPECT_EQ(parsed["max_tokens"], 1024);
  EXPECT_EQ(parsed["model"], "claude-haiku-5-5");
  ASSERT_EQ(parsed["messages"].size(), 1u);
  const auto& message = parsed["messages"][0];
  EXPECT_EQ(message["role"], "user");
  ASSERT_EQ(message["content"].size(), 3u);
  const std::vector<std::pair<std::string, std::string>> frames{
      {std::string("\xFF\xD8\x00jpeg", 7), "image/jpeg"}, {"png bytes", "image/png"}};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& block = message["content"][i];
    EXPECT_EQ(block.size(), 2u);
    EXPECT_EQ(block["type"], "image");
    EXPECT_EQ(block["source"].size(), 3u);
    EXPECT_EQ(block["source"]["type"], "base64");
    EXPECT_EQ(block["source"]["media_type"], frames[i].second);
    EXPECT_EQ(decode_base64(block["source"]["data"]), frames[i].first);
  }
  EXPECT_EQ(message["content"][2], (nlohmann::json{{"text", prompt}, {"type", "text"}}));
}

TEST_F(RequestBodies, OpenAiBodyHasTheInstructionFirstThenTheFrames) {
  const std::string first = write_file("frame_001.jpg", "one");
  const std::string second = write_file("frame_002.webp", "two!");
  auto body = openai_request_body("gpt-4o", "Tag \"this\"\n", {first, second});
  ASSERT_TRUE(body) << body.error();

  const auto parsed = nlohmann::json::parse(body.value());
  EXPECT_EQ(parsed.dump(), body.value());
  EXPECT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed["max_completion_tokens"], 8192);
  EXPECT_EQ(parsed["model"], "gpt-4o");
  const auto& content = parsed["messages"][0]["content"];
  EXPECT_EQ(parsed["messages"][0]["role"], "user");
  ASSERT_EQ(content.size(), 3u);
  EXPECT_EQ(content[0], (nlohmann::json{{"text", "Tag \"this\"\n"}, {"type", "text"}}));
  EXPECT_EQ(content[1],
            (nlohmann::json{{"image_url", {{"url", "data:image/jpeg;base64,b25l"}}}, {"type", "image_url"}}));
  EXPECT_EQ(content[2], (nlohmann::json{{"image_url", {{"url", "data:image/webp;base64,dHdvIQ=="}}},
                                        {"type", "image_url"}}));
}

TEST_F(RequestBodies, NoFramesLeavesOnlyTheInstruction) {
  const auto claude = nlohmann::json::parse(claude_request_body("m", {}, "p").value());
  EXPECT_EQ(claude["messages"][0]["content"], nlohmann::json::parse(R"([{"text":"p","type":"text"}])"));
  const auto openai = nlohmann::json::parse(openai_request_body("m", "p", {}).value());
  EXPECT_EQ(openai["messages"][0]["content"], nlohmann::json::parse(R"([{"text":"p","type":"text"}])"));
}

}  // namespace
}  // namespace quorvella::vision
