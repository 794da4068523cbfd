#include "lib/command_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "lib/task_runner.h"

namespace quorvella::host {
namespace {

using core::CommandResult;
using core::JsonText;

// Bodies that answer with what they were given, so a test sees exactly which arguments arrived.
struct EchoBodies {
  static std::string join(const std::vector<std::string>& texts) {
    std::string result = "[";
    for (const auto& text : texts) result += (result.size() > 1 ? "," : "") + text;
    return result + "]";
  }
  static std::string number(double value) {
    std::string text = std::to_string(value);
    return text;
  }
  static CommandResult read_gps(const CommandContext&, const std::string& path) {
    return JsonText{"gps " + path};
  }
  static CommandResult probe_video(const CommandContext&, const std::string& path) {
    if (path == "throw") throw std::runtime_error("boom");
    return JsonText{"probe " + path};
  }
  static CommandResult save_api_key(const CommandContext&, const std::string& provider,
                                    const std::string& key) {
    return JsonText{"save " + provider + " " + key};
  }
  static CommandResult extract_frames(const CommandContext&, const std::string& path, double seconds) {
    return JsonText{"extract " + path + " " + number(seconds)};
  }
  static CommandResult cleanup_frames(const CommandContext&, const std::vector<std::string>& paths) {
    return JsonText{"cleanup " + join(paths)};
  }
  static CommandResult analyze_frames(const CommandContext&, const std::vector<std::string>& frames,
                                      const std::string& provider, std::uint32_t count,
                                      const std::vector<std::string>& preferred, const std::string& notes) {
    return JsonText{"analyze " + join(frames) + " " + provider + " " + std::to_string(count) + " " +
                    join(preferred) + " " + notes};
  }
  static CommandResult api_key_status(const CommandContext&) { return JsonText{"status"}; }
  static CommandResult delete_api_key(const CommandContext&, const std::string& provider) {
    return JsonText{"delete " + provider};
  }
  static CommandResult video_thumbnail(const CommandContext&, const std::string& path, double at,
                                       std::uint32_t width) {
    return JsonText{"thumbnail " + path + " " + number(at) + " " + std::to_string(width)};
  }
  static CommandResult reverse_geocode(const CommandContext&, double lat, double lon) {
    return JsonText{"geocode " + number(lat) + " " + number(lon)};
  }
  static CommandResult validate_api_key(const CommandContext&, const std::string& provider,
                                        const std::optional<std::string>& key) {
    return JsonText{"validate " + provider + " " + (key ? *key : "<none>")};
  }
  static CommandResult open_report_email(const CommandContext&, const std::string& subject,
                                         const std::string& body) {
    return core::Failure{"mail " + subject + " " + body};
  }
};

using Table = CommandTable<EchoBodies>;

struct Answer {
  bool success = false;
  std::string value;
};

// Dispatches one call and waits for its one answer; also checks no second answer ever arrives.
class CommandTableTest : public ::testing::Test {
 protected:
  AppHandle app = [] {
    auto context = std::make_shared<CommandContext>();
    context->tasks = std::make_shared<TaskRunner>();
    return context;
  }();

  std::optional<Answer> call(const std::string& name, Payload payload) {
    auto answers = std::make_shared<std::vector<Answer>>();
    auto mutex = std::make_shared<std::mutex>();
    auto answered = std::make_shared<std::promise<void>>();
    ReplyHandle reply([answers, mutex, answered](bool success, std::string value) {
      std::lock_guard lock(*mutex);
      answers->push_back({success, std::move(value)});
      if (answers->size() == 1) answered->set_value();
    });
    if (!Table::dispatch(app, name, std::move(payload), std::move(reply))) return std::nullopt;
    EXPECT_EQ(answered->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::lock_guard lock(*mutex);
    EXPECT_EQ(answers->size(), 1u);
    return answers->front();
  }

  std::optional<Answer> call_json(const std::string& name, std::string_view json) {
    auto parsed = core::json::parse_document(json);
    EXPECT_TRUE(parsed.ok()) << json;
    return call(name, std::move(parsed).value());
  }
};

TEST_F(CommandTableTest, DeclinesNamesThatAreNotExactlyACommand) {
  for (const char* name : {"Read_gps", "read_gps ", "READ_GPS", "probe", "", "open_report_email_", "read_gp",
                           "api_key_statuses"}) {
    EXPECT_FALSE(call_json(name, "{}").has_value()) << name;
  }
}

struct ArgumentCase {
  const char* command;
  const char* arguments;
  bool success;
  const char* answer;
};

TEST_F(CommandTableTest, TakesArgumentsByTypeAndOrder) {
  const ArgumentCase cases[] = {
      // Extra members are ignored; api_key_status takes nothing at all.
      {"probe_video", R"({"path":"/a.mp4","extra":1})", true, "probe /a.mp4"},
      {"api_key_status", R"([1,2])", true, "status"},
      {"api_key_status", R"("anything")", true, "status"},
      // Optional text: null and missing both mean none.
      {"validate_api_key", R"({"provider":"claude","apiKey":null})", true, "validate claude <none>"},
      {"validate_api_key", R"({"provider":"claude"})", true, "validate claude <none>"},
      {"validate_api_key", R"({"provider":"claude","apiKey":"k"})", true, "validate claude k"},
      {"validate_api_key", R"({"provider":"claude","apiKey":5})", false,
       "invalid args `apiKey` for command `validate_api_key`: invalid type: integer `5`, expected a string"},
      // Counts: integer literals from 0 to 4294967295 only.
      {"video_thumbnail", R"({"path":"/v","atSec":1,"width":0})", true, "thumbnail /v 1.000000 0"},
      {"video_thumbnail", R"({"path":"/v","atSec":1,"width":4294967295})", true,
       "thumbnail /v 1.000000 4294967295"},
      {"video_thumbnail", R"({"path":"/v","atSec":1,"width":-1})", false,
       "invalid args `width` for command `video_thumbnail`: invalid value: integer `-1`, expected u32"},
      {"video_thumbnail", R"({"path":"/v","atSec":1,"width":4294967296})", false,
       "invalid args `width` for command `video_thumbnail`: invalid value: integer `4294967296`, expected "
       "u32"},
      {"video_thumbnail", R"({"path":"/v","atSec":1,"width":20.5})", false,
       "invalid args `width` for command `video_thumbnail`: invalid type: floating point `20.5`, expected "
       "u32"},
      {"analyze_frames",
       R"({"framePaths":[],"provider":"p","targetKeywordCount":1e1,"preferredKeywords":[],"styleNotes":""})",
       false,
       "invalid args `targetKeywordCount` for command `analyze_frames`: invalid type: floating point `10.0`, "
       "expected u32"},
      {"analyze_frames",
       R"({"framePaths":["/f"],"provider":"p","targetKeywordCount":20,"preferredKeywords":["a","b"],"styleNotes":"n"})",
       true, "analyze [/f] p 20 [a,b] n"},
      // Floats: any number, an integer included, but never null.
      {"reverse_geocode", R"({"lat":45,"lon":-0.5})", true, "geocode 45.000000 -0.500000"},
      {"reverse_geocode", R"({"lat":null,"lon":1})", false,
       "invalid args `lat` for command `reverse_geocode`: invalid type: null, expected f64"},
      {"video_thumbnail", R"({"path":"/v","atSec":"1","width":1})", false,
       "invalid args `atSec` for command `video_thumbnail`: invalid type: string \"1\", expected f64"},
      {"extract_frames", R"({"path":"/v","sampleSeconds":null})", false,
       "invalid args `sampleSeconds` for command `extract_frames`: invalid type: null, expected f64"},
      // Lists of texts fail as a whole on one element that is not a string.
      {"cleanup_frames", R"({"paths":["/a",7,"/b"]})", false,
       "invalid args `paths` for command `cleanup_frames`: invalid type: integer `7`, expected a string"},
      {"cleanup_frames", R"({"paths":"/a"})", false,
       "invalid args `paths` for command `cleanup_frames`: invalid type: string \"/a\", expected a sequence"},
      // The first failing argument ends the call; later ones are not looked at.
      {"extract_frames", R"({"sampleSeconds":"x"})", false,
       "invalid args `path` for command `extract_frames`: command extract_frames missing required key path"},
      {"extract_frames", R"({"path":"/v"})", false,
       "invalid args `sampleSeconds` for command `extract_frames`: command extract_frames missing required "
       "key "
       "sampleSeconds"},
      {"save_api_key", R"({"provider":"claude"})", false,
       "invalid args `key` for command `save_api_key`: command save_api_key missing required key key"},
      // A payload that is not an object has no members.
      {"probe_video", R"(["/a.mp4"])", false,
       "invalid args `path` for command `probe_video`: command probe_video missing required key path"},
      {"read_gps", R"(null)", false,
       "invalid args `path` for command `read_gps`: command read_gps missing required key path"},
      // A body's failure passes unchanged.
      {"open_report_email", R"({"subject":"s","body":"b"})", false, "mail s b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.arguments);
    auto answer = call_json(c.command, c.arguments);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->success, c.success);
    EXPECT_EQ(answer->value, c.answer);
  }
}

TEST_F(CommandTableTest, RawBytesPayloadIsAnArgumentError) {
  auto answer = call("delete_api_key", RawBytes{{1, 2, 3}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->success);
  EXPECT_EQ(
      answer->value,
      "invalid args `provider` for command `delete_api_key`: command delete_api_key expected a value for "
      "key provider but the IPC call used a bytes payload");
  // A command with no arguments never looks at the payload.
  answer = call("api_key_status", RawBytes{{1}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->success);
}

TEST_F(CommandTableTest, ABodyThatThrowsStillAnswersOnce) {
  auto answer = call_json("probe_video", R"({"path":"throw"})");
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->success);
  EXPECT_EQ(answer->value, "probe_video failed unexpectedly: boom");
}

// Bodies that wait until the test releases them, to see task replies cross.
struct GatedBodies : EchoBodies {
  static inline std::promise<void>* release_first = nullptr;
  static CommandResult probe_video(const CommandContext&, const std::string& path) {
    if (path == "/first") release_first->get_future().wait();
    return JsonText{"probe " + path};
  }
};

TEST_F(CommandTableTest, TaskCallsAnswerInTheOrderTheyEnd) {
  std::promise<void> release;
  GatedBodies::release_first = &release;
  std::mutex mutex;
  std::vector<std::string> order;
  std::promise<void> both;
  auto sink = [&](bool, std::string value) {
    std::lock_guard lock(mutex);
    order.push_back(value);
    if (order.size() == 1) release.set_value();  // the second call ended first
    if (order.size() == 2) both.set_value();
  };
  auto parse = [](std::string_view json) { return core::json::parse_document(json).value(); };
  ASSERT_TRUE(CommandTable<GatedBodies>::dispatch(app, "probe_video", parse(R"({"path":"/first"})"),
                                                  ReplyHandle(sink)));
  ASSERT_TRUE(CommandTable<GatedBodies>::dispatch(app, "probe_video", parse(R"({"path":"/second"})"),
                                                  ReplyHandle(sink)));
  ASSERT_EQ(both.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_THAT(order, ::testing::ElementsAre("probe /second", "probe /first"));
}

TEST(ReplyHandleTest, PassesOnlyTheFirstAnswerAndAnswersWhenDropped) {
  std::vector<std::pair<bool, std::string>> answers;
  auto sink = [&](bool success, std::string value) { answers.emplace_back(success, std::move(value)); };
  {
    ReplyHandle reply(sink);
    reply.succeed("1");
    reply.fail("second");
  }
  { ReplyHandle dropped(sink); }
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], std::make_pair(true, std::string("1")));
  EXPECT_FALSE(answers[1].first);
  EXPECT_EQ(answers[1].second, "The command ended without an answer.");
}

}  // namespace
}  // namespace quorvella::host
