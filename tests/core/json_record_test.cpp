#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/json_reader.h"

namespace quorvella::core::json {
namespace {

constexpr std::array<FieldSpec, 4> raw_result_fields{
    {{"title"}, {"description"}, {"keywords"}, {"locationGuess", true, true}}};
constexpr RecordShape raw_result{"struct RawResult", "struct RawResult with 4 elements", raw_result_fields};

// An optional last field that the array form must still give.
constexpr std::array<FieldSpec, 2> block_fields{{{"type"}, {"text", true}}};
constexpr RecordShape content_block{"struct ContentBlock", "struct ContentBlock with 2 elements",
                                    block_fields};

struct Result {
  std::string title;
  std::string description;
  std::vector<std::string> keywords;
  std::optional<std::string> location_guess;
};

// Reads a RawResult the way its callers do: shape first, then each field's type.
Outcome<Result> read_raw_result(std::string_view text) {
  auto document = parse_document(text);
  if (!document) return document.failure();
  auto fields = read_record(document.value(), raw_result);
  if (!fields) return fields.failure();
  const std::vector<const Value*>& values = fields.value();
  Result result;
  auto title = read_string(*values[0]);
  if (!title) return title.failure();
  auto description = read_string(*values[1]);
  if (!description) return description.failure();
  auto keywords = read_string_list(*values[2]);
  if (!keywords) return keywords.failure();
  auto location = read_optional_string(values[3]);
  if (!location) return location.failure();
  return Result{title.value(), description.value(), keywords.value(), location.value()};
}

std::string error_of(std::string_view text) {
  auto result = read_raw_result(text);
  return result ? "(no error)" : result.error();
}

TEST(RecordReading, ReadsTheObjectForm) {
  auto result = read_raw_result(
      R"({"confidence":0.9,"title":"Surf","description":"Waves","keywords":["sea","sea"],"locationGuess":"Bali"})");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value().title, "Surf");
  EXPECT_EQ(result.value().description, "Waves");
  EXPECT_EQ(result.value().keywords, (std::vector<std::string>{"sea", "sea"}));
  EXPECT_EQ(result.value().location_guess, "Bali");
}

TEST(RecordReading, OptionalFieldMissingOrNullGivesNone) {
  for (const char* text : {R"({"title":"","description":"","keywords":[]})",
                           R"({"title":"","description":"","keywords":[],"locationGuess":null})",
                           R"(["","",[]])", R"(["","",[],null])"}) {
    auto result = read_raw_result(text);
    ASSERT_TRUE(result) << text << ": " << result.error();
    EXPECT_EQ(result.value().location_guess, std::nullopt) << text;
  }
  auto result = read_raw_result(R"(["t","d",["k"],"Oslo"])");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value().title, "t");
  EXPECT_EQ(result.value().location_guess, "Oslo");
}

struct ErrorCase {
  std::string name;
  std::string input;
  std::string message;
};

// Test names and printed parameters show the case's name, not its bytes.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }
std::string case_name(const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; }

class RecordErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(RecordErrors, GiveTheExactMessageAndPosition) {
  EXPECT_EQ(error_of(GetParam().input), GetParam().message) << "input: " << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    ObjectForm, RecordErrors,
    testing::Values(
        ErrorCase{"empty_object", "{}", "missing field `title` at line 1 column 2"},
        ErrorCase{"key_in_wrong_case", R"({"Title":"t"})", "missing field `title` at line 1 column 13"},
        ErrorCase{"description_missing", R"({"title":"t"})",
                  "missing field `description` at line 1 column 13"},
        ErrorCase{"keywords_missing_on_a_later_line", "{\"title\":\"t\",\n\"description\":\"d\"\n}",
                  "missing field `keywords` at line 3 column 1"},
        ErrorCase{"duplicate_title", R"({"title":"t","title":"t"})",
                  "duplicate field `title` at line 1 column 20"},
        ErrorCase{"duplicate_title_with_blanks", R"({"title" : "t", "title" : "t"})",
                  "duplicate field `title` at line 1 column 24"},
        ErrorCase{"duplicate_optional_field", R"({"locationGuess":null,"locationGuess":null})",
                  "duplicate field `locationGuess` at line 1 column 37"},
        ErrorCase{"title_null", R"({"title":null,"description":"d","keywords":[]})",
                  "invalid type: null, expected a string at line 1 column 13"},
        ErrorCase{"title_integer", R"({"title":7,"description":"d","keywords":[]})",
                  "invalid type: integer `7`, expected a string at line 1 column 10"},
        ErrorCase{"keywords_string", R"({"title":"t","description":"d","keywords":"a,b"})",
                  R"(invalid type: string "a,b", expected a sequence at line 1 column 47)"},
        ErrorCase{"keyword_null", R"({"title":"t","description":"d","keywords":["a",null]})",
                  "invalid type: null, expected a string at line 1 column 51"},
        ErrorCase{"keywords_object", R"({"title":"t","description":"d","keywords":{}})",
                  "invalid type: map, expected a sequence at line 1 column 42"},
        ErrorCase{"title_list", R"({"title":["t"],"description":"d","keywords":[]})",
                  "invalid type: sequence, expected a string at line 1 column 9"},
        ErrorCase{"location_guess_boolean",
                  R"({"title":"t","description":"d","keywords":[],"locationGuess":false})",
                  "invalid type: boolean `false`, expected a string at line 1 column 66"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    ArrayForm, RecordErrors,
    testing::Values(
        ErrorCase{"empty_list", "[]",
                  "invalid length 0, expected struct RawResult with 4 elements at line 1 column 2"},
        ErrorCase{"two_elements", R"(["t","d"])",
                  "invalid length 2, expected struct RawResult with 4 elements at line 1 column 9"},
        ErrorCase{"five_elements", R"(["t","d",[],null,5])", "trailing characters at line 1 column 18"},
        ErrorCase{"five_elements_last_a_list", R"(["t","d",[],null,[1,2]])",
                  "trailing characters at line 1 column 18"},
        ErrorCase{"cut_after_a_comma", R"(["t","d",[],null,)",
                  "EOF while parsing a value at line 1 column 17"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    OtherKinds, RecordErrors,
    testing::Values(
        ErrorCase{"string_value", R"("text")",
                  R"(invalid type: string "text", expected struct RawResult at line 1 column 6)"},
        ErrorCase{"integer_value", "  5",
                  "invalid type: integer `5`, expected struct RawResult at line 1 column 3"},
        ErrorCase{"floating_point_value", "-2.50",
                  "invalid type: floating point `-2.5`, expected struct RawResult at line 1 column 5"},
        ErrorCase{"null_value", "null", "invalid type: null, expected struct RawResult at line 1 column 4"},
        ErrorCase{"boolean_value", "true",
                  "invalid type: boolean `true`, expected struct RawResult at line 1 column 4"}),
    case_name);

TEST(RecordReading, OptionalFieldNotMarkedOmissibleMustStillBeGivenInTheArrayForm) {
  auto fields = read_record(parse_document(R"(["text"])").value(), content_block);
  ASSERT_FALSE(fields);
  EXPECT_EQ(fields.error(),
            "invalid length 1, expected struct ContentBlock with 2 elements at line 1 column 8");

  fields = read_record(parse_document(R"(["image",null])").value(), content_block);
  ASSERT_TRUE(fields) << fields.error();
  EXPECT_EQ(fields.value()[1], nullptr);

  fields = read_record(parse_document(R"({"text":"hi"})").value(), content_block);
  ASSERT_FALSE(fields);
  EXPECT_EQ(fields.error(), "missing field `type` at line 1 column 13");
}

TEST(RecordReading, RequiredNullIsPassedOnForTheTypedReader) {
  const Value document = parse_document(R"({"type":null})").value();
  auto fields = read_record(document, content_block);
  ASSERT_TRUE(fields) << fields.error();
  ASSERT_NE(fields.value()[0], nullptr);
  EXPECT_TRUE(fields.value()[0]->is_null());
  EXPECT_EQ(fields.value()[1], nullptr);
}

TEST(RecordReading, LeadingValueLetsRecordErrorsComeBeforeTrailingText) {
  auto leading = parse_leading_value(R"({"Title":"x"} Hope this helps)");
  ASSERT_TRUE(leading) << leading.error();
  EXPECT_EQ(leading.value().trailing_error, "trailing characters at line 1 column 15");
  auto fields = read_record(leading.value().value, raw_result);
  ASSERT_FALSE(fields);
  EXPECT_EQ(fields.error(), "missing field `title` at line 1 column 13");

  leading = parse_leading_value("[\"t\",\"d\",[]] \n");
  ASSERT_TRUE(leading) << leading.error();
  EXPECT_EQ(leading.value().trailing_error, std::nullopt);

  EXPECT_EQ(parse_leading_value("{\"a\" 1} x").error(), "expected `:` at line 1 column 6");
}

TEST(TypedReaders, ReportWhereTheValueWasFound) {
  const Value list = parse_document("[\n  {\"a\": 1}, 2.0, \"x\"]").value();
  auto text = read_string(list.elements()[0]);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "invalid type: map, expected a string at line 2 column 2");
  text = read_string(list.elements()[1]);
  EXPECT_EQ(text.error(), "invalid type: floating point `2.0`, expected a string at line 2 column 15");
  EXPECT_EQ(read_string(list.elements()[2]).value(), "x");

  auto texts = read_string_list(list);
  ASSERT_FALSE(texts);
  EXPECT_EQ(texts.error(), "invalid type: map, expected a string at line 2 column 2");
  texts = read_string_list(list.elements()[2]);
  EXPECT_EQ(texts.error(), R"(invalid type: string "x", expected a sequence at line 2 column 20)");

  EXPECT_EQ(read_optional_string(nullptr).value(), std::nullopt);
  auto optional = read_optional_string(&list.elements()[1]);
  ASSERT_FALSE(optional);
  EXPECT_EQ(optional.error(), "invalid type: floating point `2.0`, expected a string at line 2 column 15");
}

}  // namespace
}  // namespace quorvella::core::json
