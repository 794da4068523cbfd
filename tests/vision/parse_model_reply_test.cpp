#include "vision/parse_model_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvella::vision {
namespace {

// 52 bytes; read alone it gives `object_reply`.
const std::string object = R"({"title":"T","description":"D","keywords":["a","b"]})";
const std::string object_reply =
    R"({"title":"T","description":"D","keywords":["a","b"],"locationGuess":null})";

struct AnswerCase {
  std::string name;
  std::string answer;
  std::string reply;         // the written RawResult, when the answer reads
  std::string reader_error;  // the reader's text, when it does not
};

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::vector<AnswerCase> answer_cases() {
  return {
      // Fences and white space.
      {"json fence", "```json\n" + object + "\n```", object_reply, ""},
      {"bare fences", "```\n" + object + "\n```", object_reply, ""},
      {"opening fence only", "```json" + object, object_reply, ""},
      {"closing fence only", object + "\n```", object_reply, ""},
      {"white space around fences", " \xC2\xA0\n```json\n" + object + "\n```\t\r\n", object_reply, ""},
      {"bare object", object, object_reply, ""},
      {"upper-case JSON tag", "```JSON\n" + object + "\n```", "", "expected value at line 1 column 1"},
      {"other tag", "```js\n" + object + "\n```", "", "expected value at line 1 column 1"},
      {"two closing fences", object + "\n```\n```", "", "trailing characters at line 2 column 1"},
      // Prose and several values.
      {"sentence before", "Here is the JSON: " + object, "", "expected value at line 1 column 1"},
      {"sentence after", object + " Hope this helps!", "", "trailing characters at line 1 column 54"},
      {"wrong record before trailing text", R"({"Title":"T"} Hope this helps!)", "",
       "missing field `title` at line 1 column 13"},
      {"two objects", object + object, "", "trailing characters at line 1 column 53"},
      {"empty", "", "", "EOF while parsing a value at line 1 column 0"},
      {"only blanks", " \n\t ", "", "EOF while parsing a value at line 1 column 0"},
      {"only a fence", "```json\n```", "", "EOF while parsing a value at line 1 column 0"},
      // Fields.
      {"key in another case", R"({"Title":"T","description":"D","keywords":[]})", "",
       "missing field `title` at line 1 column 45"},
      {"only title", R"({"title":"T"})", "", "missing field `description` at line 1 column 13"},
      {"duplicate title", R"({"title":"T","title":"T","description":"D","keywords":[]})", "",
       "duplicate field `title` at line 1 column 20"},
      {"keywords as one string", R"({"title":"T","description":"D","keywords":"a, b"})", "",
       "invalid type: string \"a, b\", expected a sequence at line 1 column 48"},
      {"null keyword", R"({"title":"T","description":"D","keywords":["a",null]})", "",
       "invalid type: null, expected a string at line 1 column 51"},
      {"number title", R"({"title":5,"description":"D","keywords":[]})", "",
       "invalid type: integer `5`, expected a string at line 1 column 10"},
      {"null title", R"({"title":null,"description":"D","keywords":[]})", "",
       "invalid type: null, expected a string at line 1 column 13"},
      {"wrong type before a later duplicate", R"({"title":1,"title":"T"})", "",
       "invalid type: integer `1`, expected a string at line 1 column 10"},
      {"number location", R"({"title":"T","description":"D","keywords":[],"locationGuess":3.5})", "",
       "invalid type: floating point `3.5`, expected a string at line 1 column 64"},
      {"null location", R"({"title":"T","description":"D","keywords":[],"locationGuess":null})",
       R"({"title":"T","description":"D","keywords":[],"locationGuess":null})", ""},
      {"extra keys skipped",
       R"({"confidence":0.9,"title":"T","notes":{"a":[1,{"b":null}]},"description":"D","keywords":["x","x"],)"
       R"("locationGuess":"Big Sur, California","Title":"ignored"})",
       R"({"title":"T","description":"D","keywords":["x","x"],"locationGuess":"Big Sur, California"})", ""},
      {"escapes and non-ASCII kept",
       R"({"title":"Caf\u00e9 \"x\"","description":"a\nb\u2014","keywords":["\u00fcber"," "]})",
       "{\"title\":\"Caf\xC3\xA9 \\\"x\\\"\",\"description\":\"a\\nb\xE2\x80\x94\",\"keywords\":[\"\xC3\xBC"
       "ber\",\" \"],\"locationGuess\":null}",
       ""},
      // Other values where the record is expected.
      {"string", R"("hello")", "",
       "invalid type: string \"hello\", expected struct RawResult at line 1 column 7"},
      {"number", "42", "", "invalid type: integer `42`, expected struct RawResult at line 1 column 2"},
      {"null", "null", "", "invalid type: null, expected struct RawResult at line 1 column 4"},
      // Array form.
      {"three elements", R"(["T","D",["a"]])",
       R"({"title":"T","description":"D","keywords":["a"],"locationGuess":null})", ""},
      {"four elements", R"(["T","D",[],"Oslo"])",
       R"({"title":"T","description":"D","keywords":[],"locationGuess":"Oslo"})", ""},
      {"two elements", R"(["T","D"])", "",
       "invalid length 2, expected struct RawResult with 4 elements at line 1 column 9"},
      {"five elements", R"(["T","D",[],null,1])", "", "trailing characters at line 1 column 18"},
      {"trailing comma", R"(["T","D",[],null,])", "", "trailing comma at line 1 column 18"},
      {"wrong element type", R"(["T",2])", "",
       "invalid type: integer `2`, expected a string at line 1 column 6"},
      // Depth.
      {"depth 127", R"({"title":"T","description":"D","keywords":[],"x":)" + nested_arrays(126) + "}",
       R"({"title":"T","description":"D","keywords":[],"locationGuess":null})", ""},
      {"depth 128", R"({"title":"T","description":"D","keywords":[],"x":)" + nested_arrays(127) + "}", "",
       "recursion limit exceeded at line 1 column 176"},
  };
}

TEST(ParseModelReply, AnswersReadOrFailWithTheReaderTextAndTheAnswer) {
  for (const AnswerCase& c : answer_cases()) {
    SCOPED_TRACE(c.name);
    auto result = parse_model_reply(c.answer);
    if (!c.reply.empty()) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(write_raw_result(result.value()), c.reply);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), "Couldn't parse the model's response as JSON: " + c.reader_error +
                                    "\nResponse was: " + c.answer);
    }
  }
}

TEST(ParseModelReply, ValuesStayExactlyAsRead) {
  auto result =
      parse_model_reply(R"({"title":"  padded  ","description":"","keywords":[],"locationGuess":""})");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value().title, "  padded  ");
  EXPECT_EQ(result.value().description, "");
  EXPECT_TRUE(result.value().keywords.empty());
  ASSERT_TRUE(result.value().location_guess);
  EXPECT_EQ(*result.value().location_guess, "");
}

}  // namespace
}  // namespace quorvella::vision
