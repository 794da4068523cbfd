#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "lib/dispatch.h"
#include "lib/task_runner.h"
#include "support/memory_key_store.h"

namespace quorvella::host {
namespace {

struct Answer {
  bool success = false;
  std::string value;
};

// Every command reaches its product body: each call here is answered by the body's own words.
class DispatchCommandTest : public ::testing::Test {
 protected:
  std::shared_ptr<test_support::MemoryKeyStore> keys = std::make_shared<test_support::MemoryKeyStore>();
  std::string opened_uri;
  AppHandle app = [this] {
    auto context = std::make_shared<CommandContext>();
    context->tools.temp_folder = std::filesystem::temp_directory_path();
    context->vision.keys = keys;
    context->vision.anthropic_base_url = "https://127.0.0.1:1";
    context->vision.openai_base_url = "https://127.0.0.1:1";
    context->location.nominatim_base_url = "https://127.0.0.1:1";
    context->open_uri = [this](const std::string& uri) -> std::optional<std::string> {
      opened_uri = uri;
      return std::nullopt;
    };
    context->tasks = std::make_shared<TaskRunner>();
    return context;
  }();

  std::optional<Answer> call(const std::string& name, std::string_view json) {
    auto answered = std::make_shared<std::promise<Answer>>();
    ReplyHandle reply([answered](bool success, std::string value) { answered->set_value({success, value}); });
    if (!dispatch_command(app, name, core::json::parse_document(json).value(), std::move(reply))) {
      return std::nullopt;
    }
    auto future = answered->get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready) << name;
    return future.get();
  }
};

TEST_F(DispatchCommandTest, UnknownNamesAreDeclined) {
  EXPECT_FALSE(call("nope", "{}").has_value());
  EXPECT_FALSE(call("probe_video ", R"({"path":"/a"})").has_value());
}

TEST_F(DispatchCommandTest, EveryCommandReachesItsBody) {
  keys->secrets["claude"] = "stored";
  struct Case {
    const char* name;
    const char* arguments;
    bool success;
    std::string answer_prefix;
  };
  const Case cases[] = {
      {"api_key_status", "{}", true, R"({"claude":true,"openai":false})"},
      {"save_api_key", R"({"provider":"openai","key":"sk-1"})", true, "null"},
      {"api_key_status", "{}", true, R"({"claude":true,"openai":true})"},
      {"delete_api_key", R"({"provider":"openai"})", true, "null"},
      {"delete_api_key", R"({"provider":"openai"})", true, "null"},
      {"cleanup_frames", R"({"paths":["/etc/hostname"]})", true, "null"},
      {"probe_video", R"({"path":"/no/such/clip.mp4"})", false,
       "Not a readable video file: /no/such/clip.mp4"},
      {"read_gps", R"({"path":"relative.mp4"})", false, "Not a readable video file: relative.mp4"},
      {"extract_frames", R"({"path":"/no/such/clip.mp4","sampleSeconds":5})", false,
       "Not a readable video file: /no/such/clip.mp4"},
      {"video_thumbnail", R"({"path":"/no/such/clip.mp4","atSec":1,"width":0})", false,
       "Not a readable video file: /no/such/clip.mp4"},
      {"analyze_frames",
       R"({"framePaths":["/etc/hostname"],"provider":"claude-haiku","targetKeywordCount":20,"preferredKeywords":[],"styleNotes":""})",
       false, "Refusing to send a file that isn't an extracted frame."},
      {"validate_api_key", R"({"provider":"claude","apiKey":"typed"})", false, "Couldn't reach Claude"},
      {"reverse_geocode", R"({"lat":1,"lon":2})", false, "Reverse geocoding request failed: "},
      {"open_report_email", R"({"subject":"s","body":"b"})", true, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = call(c.name, c.arguments);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->success, c.success) << answer->value;
    EXPECT_EQ(answer->value.substr(0, c.answer_prefix.size()), c.answer_prefix);
  }
  EXPECT_EQ(opened_uri.rfind("mailto:", 0), 0u);
}

}  // namespace
}  // namespace quorvella::host
