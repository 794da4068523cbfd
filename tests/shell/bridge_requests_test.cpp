#include "shell/bridge_requests.h"

#include <gtest/gtest.h>

namespace quorvella::shell {
namespace {

template <class T>
T parsed(const BridgeMessage& message) {
  auto request = parse_bridge_message(message);
  EXPECT_TRUE(request) << (request ? "" : request.error());
  EXPECT_TRUE(std::holds_alternative<T>(request.value()));
  return std::get<T>(std::move(request).value());
}

TEST(BridgeMessages, InvokeCarriesTheNameAndThePagesValue) {
  const auto invoke =
      parsed<InvokeRequest>({"invoke", R"({"name":"probe_video","args":{"path":"/v/a.mp4"}})", {}});
  EXPECT_EQ(invoke.name, "probe_video");
  const auto& args = std::get<core::json::Value>(invoke.payload);
  ASSERT_TRUE(args.is_object());
  EXPECT_EQ(args.members().at(0).value.string(), "/v/a.mp4");

  const auto without_args = parsed<InvokeRequest>({"invoke", R"({"name":"api_key_status"})", {}});
  EXPECT_TRUE(std::get<core::json::Value>(without_args.payload).is_null());

  const auto raw =
      parsed<InvokeRequest>({"invoke", R"({"name":"save_api_key"})", std::vector<std::uint8_t>{1, 2}});
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(raw.payload), (std::vector<std::uint8_t>{1, 2}));
}

TEST(BridgeMessages, DialogsReadTheirOptions) {
  const auto open = parsed<OpenDialogRequest>(
      {"dialog.open", R"({"multiple":true,"filters":[{"name":"Video","extensions":["mp4","MOV"]}]})", {}});
  EXPECT_TRUE(open.multiple);
  ASSERT_EQ(open.filters.size(), 1u);
  EXPECT_EQ(open.filters[0].name, "Video");
  EXPECT_EQ(open.filters[0].extensions, (std::vector<std::string>{"mp4", "MOV"}));

  const auto save = parsed<SaveDialogRequest>(
      {"dialog.save",
       R"({"defaultPath":"metadata.csv","filters":[{"name":"CSV","extensions":["csv"]}]})",
       {}});
  EXPECT_EQ(save.default_path, "metadata.csv");

  const auto confirm =
      parsed<MessageDialogRequest>({"dialog.message", R"({"message":"Sure?","confirm":true})", {}});
  EXPECT_EQ(confirm.text, "Sure?");
  EXPECT_TRUE(confirm.confirm);
}

TEST(BridgeMessages, WritesTakeTextOrBytes) {
  const auto text =
      parsed<WriteFileRequest>({"fs.write_text_file", R"({"path":"/t/a.csv","contents":"é\n"})", {}});
  EXPECT_EQ(text.path, "/t/a.csv");
  EXPECT_EQ(text.contents, "é\n");
  const auto bytes = parsed<WriteFileRequest>(
      {"fs.write_file", R"({"path":"/t/a.xlsx"})", std::vector<std::uint8_t>{0, 255}});
  EXPECT_EQ(bytes.contents, std::string("\0\xff", 2));
}

TEST(BridgeMessages, MalformedCallsAreRefusedWithAReason) {
  struct Case {
    BridgeMessage message;
    std::string_view reason;
  };
  const Case cases[] = {
      {{"invoke", "{}", {}}, "name must be a string"},
      {{"invoke", "{\"name\":", {}}, "invalid bridge call: "},
      {{"invoke", "[1]", {}}, "invalid bridge call: the arguments must be an object"},
      {{"dialog.open", R"({"filters":{}})", {}}, "filters must be a list"},
      {{"dialog.open", R"({"filters":[{"name":"V","extensions":[1]}]})", {}},
       "file extensions must be strings"},
      {{"fs.write_file", R"({"path":"/t/a"})", {}}, "the file's bytes are missing"},
      {{"fs.write_text_file", R"({"path":"/t/a"})", {}}, "contents must be a string"},
      {{"fs.read_file", R"({"path":"/t/a"})", {}}, "unknown bridge call fs.read_file"},
  };
  for (const auto& c : cases) {
    const auto request = parse_bridge_message(c.message);
    ASSERT_FALSE(request) << c.message.operation;
    EXPECT_TRUE(request.error().starts_with(c.reason)) << request.error();
  }
}

TEST(BridgeMessages, OperationNamesSplitIntoFacilityAndCommand) {
  EXPECT_EQ(split_operation("dialog.open").facility, "dialog");
  EXPECT_EQ(split_operation("window.internal_toggle_maximize").command, "internal_toggle_maximize");
  EXPECT_EQ(split_operation("invoke").facility, "");
}

}  // namespace
}  // namespace quorvella::shell
