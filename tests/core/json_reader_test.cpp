/*
 * Pins down the JSON reader's visible behaviour: the exact error text and line/column of malformed
 * input, the depth limit, how numbers are classified and converted, string decoding, the value
 * descriptions used in type errors, member order, and the white space allowed around a document.
 * Every case goes through parse_document, whose result holds either a Value or an error string.
 */
#include "core/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvella::core::json {
namespace {

// A parse that succeeds when it should fail returns "(no error)". The failing expectation then
// shows a readable mismatch instead of reading an error that does not exist.
std::string error_of(std::string_view text) {
  auto document = parse_document(text);
  return document ? "(no error)" : document.error();
}

// Holds one malformed input and its exact expected error; name only labels the test.
struct SyntaxCase {
  std::string name;
  std::string input;
  std::string message;
};

// Test names and printed parameters show the case's name, not its bytes.
void PrintTo(const SyntaxCase& c, std::ostream* out) { *out << c.name; }
// gtest finds PrintTo by argument-dependent lookup and uses case_name to build test names. The
// names hold only letters and underscores, as gtest requires, while the inputs hold raw and
// control bytes.
std::string case_name(const testing::TestParamInfo<SyntaxCase>& info) { return info.param.name; }

// One parameterised test, instantiated below as four suites; each case compares the whole error
// string, including its position.
class SyntaxErrors : public testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxErrors, GiveTheExactMessageAndPosition) {
  EXPECT_EQ(error_of(GetParam().input), GetParam().message) << "input: " << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    EndOfInput, SyntaxErrors,
    testing::Values(
        SyntaxCase{"empty_text", "", "EOF while parsing a value at line 1 column 0"},
        SyntaxCase{"only_blanks", "   \n  ", "EOF while parsing a value at line 2 column 2"},
        SyntaxCase{"list_opened", "[", "EOF while parsing a list at line 1 column 1"},
        SyntaxCase{"list_after_a_value", "[1", "EOF while parsing a list at line 1 column 2"},
        SyntaxCase{"list_after_a_comma", "[1,", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"object_opened", "{", "EOF while parsing an object at line 1 column 1"},
        SyntaxCase{"object_after_a_key", "{\"a\"", "EOF while parsing an object at line 1 column 4"},
        SyntaxCase{"object_after_a_colon", "{\"a\":", "EOF while parsing a value at line 1 column 5"},
        SyntaxCase{"object_after_a_comma", "{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
        SyntaxCase{"string_unclosed", "\"abc", "EOF while parsing a string at line 1 column 4"},
        SyntaxCase{"string_after_a_backslash", "\"\\", "EOF while parsing a string at line 1 column 2"},
        SyntaxCase{"string_in_a_hex_escape", "\"\\u12", "EOF while parsing a string at line 1 column 5"},
        SyntaxCase{"string_after_a_leading_surrogate", "\"\\uD800",
                   "EOF while parsing a string at line 1 column 7"},
        SyntaxCase{"literal_cut", "nul", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"minus_alone", "-", "EOF while parsing a value at line 1 column 1"},
        SyntaxCase{"number_after_the_point", "1.", "EOF while parsing a value at line 1 column 2"},
        SyntaxCase{"number_after_the_exponent_mark", "1e", "EOF while parsing a value at line 1 column 2"},
        SyntaxCase{"number_after_the_exponent_sign", "1e+", "EOF while parsing a value at line 1 column 3"}),
    case_name);

// These errors point at the offending byte itself; for example, "[1 2]" fails at column 4, the
// '2'. A byte order mark is not skipped, and a letter right after a complete number counts as
// trailing text, not a bad number.
INSTANTIATE_TEST_SUITE_P(
    Structure, SyntaxErrors,
    testing::Values(
        SyntaxCase{"text_before_a_value", "JSON{", "expected value at line 1 column 1"},
        SyntaxCase{"comma_before_a_value", "[,1]", "expected value at line 1 column 2"},
        SyntaxCase{"byte_order_mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        SyntaxCase{"literal_misspelt_at_its_end", "nulx", "expected ident at line 1 column 4"},
        SyntaxCase{"literal_in_wrong_case", "trUe", "expected ident at line 1 column 3"},
        SyntaxCase{"list_without_a_comma", "[1 2]", "expected `,` or `]` at line 1 column 4"},
        SyntaxCase{"object_without_a_comma", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        SyntaxCase{"object_without_a_colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
        SyntaxCase{"number_as_a_key", "{1:2}", "key must be a string at line 1 column 2"},
        SyntaxCase{"number_as_a_later_key", "{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
        SyntaxCase{"list_trailing_comma", "[1,]", "trailing comma at line 1 column 4"},
        SyntaxCase{"list_trailing_comma_on_a_later_line", "[1, \n ]", "trailing comma at line 2 column 2"},
        SyntaxCase{"object_trailing_comma", "{\"a\":1,}", "trailing comma at line 1 column 8"},
        SyntaxCase{"extra_closing_bracket", "[1]]", "trailing characters at line 1 column 4"},
        SyntaxCase{"second_value", "{} {}", "trailing characters at line 1 column 4"},
        SyntaxCase{"text_after_the_value", "{\"title\":\"t\"}\nThanks!",
                   "trailing characters at line 2 column 1"},
        SyntaxCase{"letter_after_a_number", "1x", "trailing characters at line 1 column 2"}),
    case_name);

// A number that can't start, such as "+1" or ".5", gives "expected value". One that starts and
// then breaks gives "invalid number" at the bad byte. Overflow is reported at the last digit read:
// "[-1.8e308]" fails at column 9.
INSTANTIATE_TEST_SUITE_P(
    Numbers, SyntaxErrors,
    testing::Values(SyntaxCase{"leading_zero", "01", "invalid number at line 1 column 2"},
                    SyntaxCase{"negative_leading_zero", "-01", "invalid number at line 1 column 3"},
                    SyntaxCase{"minus_before_a_letter", "-a", "invalid number at line 1 column 2"},
                    SyntaxCase{"letter_after_the_point", "1.x", "invalid number at line 1 column 3"},
                    SyntaxCase{"letter_after_the_exponent_mark", "1ex", "invalid number at line 1 column 3"},
                    SyntaxCase{"plus_sign", "+1", "expected value at line 1 column 1"},
                    SyntaxCase{"no_integer_part", ".5", "expected value at line 1 column 1"},
                    SyntaxCase{"too_large", "1e400", "number out of range at line 1 column 5"},
                    SyntaxCase{"too_large_negative_in_a_list", "[-1.8e308]",
                               "number out of range at line 1 column 9"},
                    SyntaxCase{"huge_exponent", "1e99999999999", "number out of range at line 1 column 12"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Strings, SyntaxErrors,
    testing::Values(
        SyntaxCase{"unknown_escape", "\"\\x\"", "invalid escape at line 1 column 3"},
        SyntaxCase{"hex_escape_without_hex_digits", "\"\\uZZZZ\"", "invalid escape at line 1 column 7"},
        SyntaxCase{"control_character", "\"a\x01\"",
                   "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        SyntaxCase{"line_feed_in_a_string", "\"a\nb\"",
                   "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        SyntaxCase{"leading_surrogate_alone", "\"\\uD800\"",
                   "unexpected end of hex escape at line 1 column 8"},
        SyntaxCase{"leading_surrogate_before_another_escape", "\"\\uD800\\n\"",
                   "unexpected end of hex escape at line 1 column 9"},
        SyntaxCase{"leading_surrogate_before_a_non_surrogate", "\"\\uD800\\u0041\"",
                   "lone leading surrogate in hex escape at line 1 column 13"},
        SyntaxCase{"trailing_surrogate_alone", "\"\\uDC00\"",
                   "lone leading surrogate in hex escape at line 1 column 7"},
        SyntaxCase{"invalid_byte", "\"\xFF\"", "invalid unicode code point at line 1 column 3"},
        SyntaxCase{"encoded_surrogate", "\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
        SyntaxCase{"cut_sequence", "\"\xC3\"", "invalid unicode code point at line 1 column 3"}),
    case_name);

TEST(Positions, CountLinesFromOneAndBytesWithinTheLine) {
  EXPECT_EQ(error_of("{\n  \"a\": 1,\n  \"b\" 2\n}"), "expected `:` at line 3 column 7");
  EXPECT_EQ(error_of("[\r\n1,\r\n]"), "trailing comma at line 3 column 1");
  // Columns count bytes, not characters.
  EXPECT_EQ(error_of("[\"\xC3\xA9\" 1]"), "expected `,` or `]` at line 1 column 7");

  auto document = parse_document("{\n \"key\" : [true,\n  \"x\"]}");
  ASSERT_TRUE(document) << document.error();
  const Member& member = document.value().members().at(0);
  EXPECT_EQ(member.key_end.line, 2u);
  EXPECT_EQ(member.key_end.column, 7u);  // after the key and the blank that follows it
  const Value& list = member.value;
  EXPECT_EQ(list.begin().line, 2u);
  EXPECT_EQ(list.begin().column, 10u);
  EXPECT_EQ(list.end().line, 3u);
  EXPECT_EQ(list.end().column, 6u);
  // The string "x" spans from its opening quote at column 3 to its closing quote at column 5.
  EXPECT_EQ(list.elements().at(1).begin().column, 3u);
  EXPECT_EQ(list.elements().at(1).end().column, 5u);
}

// For example, nested(2, '[', ']') returns "[[]]".
std::string nested(std::size_t depth, char open, char close) {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(Depth, AllowsOneHundredTwentySevenLevelsAndRefusesTheNext) {
  // max_depth brackets parse. One more fails at column max_depth + 1, the bracket that crosses the
  // limit, which is column 128 here.
  EXPECT_TRUE(parse_document(nested(max_depth, '[', ']')));
  EXPECT_EQ(error_of(nested(max_depth + 1, '[', ']')), "recursion limit exceeded at line 1 column 128");

  std::string objects;
  // Each level adds the 5 bytes {"a":, so the '{' that opens level max_depth + 1 sits at column 5
  // × max_depth + 1.
  for (std::size_t level = 0; level < max_depth; ++level) objects += "{\"a\":";
  EXPECT_TRUE(parse_document(objects + "1" + std::string(max_depth, '}')));
  EXPECT_EQ(error_of(objects + "{}" + std::string(max_depth, '}')),
            "recursion limit exceeded at line 1 column " + std::to_string(5 * max_depth + 1));
}

TEST(Depth, DeepInputFailsWithoutExhaustingTheStack) {
  // A million '[' give the same error as 128 do, showing that the parser stops at the limit
  // instead of reading on.
  EXPECT_EQ(error_of(std::string(1'000'000, '[')), "recursion limit exceeded at line 1 column 128");
  // Siblings do not add up: depth is counted per path.
  std::string wide = "[";
  for (int index = 0; index < 1000; ++index) wide += nested(100, '[', ']') + ",";
  wide += "1]";
  EXPECT_TRUE(parse_document(wide));
}

// Integers up to 18446744073709551615 are unsigned_integer, and integers down to
// -9223372036854775808 are negative_integer. One past either bound, any '.', any exponent, and
// "-0" make a floating value. The description prints the double's shortest round-trip digits
// without exponent notation, so 2^64 shows as 18446744073709552000.0.
TEST(Numbers, KeepIntegerAndFloatingLiteralsApart) {
  struct Case {
    std::string input;
    Kind kind;
    std::string description;
  };
  // Underflow behaves unlike overflow: "1e-400" and "1e-99999999999" become 0.0, keeping their
  // sign, with no error. A zero mantissa with a huge exponent is also 0.0.
  const Case cases[] = {
      {"0", Kind::unsigned_integer, "integer `0`"},
      {"18446744073709551615", Kind::unsigned_integer, "integer `18446744073709551615`"},
      {"18446744073709551616", Kind::floating, "floating point `18446744073709552000.0`"},
      {"-1", Kind::negative_integer, "integer `-1`"},
      {"-9223372036854775808", Kind::negative_integer, "integer `-9223372036854775808`"},
      {"-9223372036854775809", Kind::floating, "floating point `-9223372036854776000.0`"},
      {"-0", Kind::floating, "floating point `-0.0`"},
      {"10.0", Kind::floating, "floating point `10.0`"},
      {"20.5", Kind::floating, "floating point `20.5`"},
      {"1e2", Kind::floating, "floating point `100.0`"},
      {"1E+2", Kind::floating, "floating point `100.0`"},
      {"2.5e-3", Kind::floating, "floating point `0.0025`"},
      {"1e21", Kind::floating, "floating point `1000000000000000000000.0`"},
      {"1e-7", Kind::floating, "floating point `0.0000001`"},
      {"0.30000000000000004", Kind::floating, "floating point `0.30000000000000004`"},
      {"1e-400", Kind::floating, "floating point `0.0`"},
      {"-1e-400", Kind::floating, "floating point `-0.0`"},
      {"0e99999999999", Kind::floating, "floating point `0.0`"},
      {"1e-99999999999", Kind::floating, "floating point `0.0`"},
  };
  for (const Case& test : cases) {
    auto document = parse_document(test.input);
    ASSERT_TRUE(document) << test.input << ": " << document.error();
    EXPECT_EQ(document.value().kind(), test.kind) << test.input;
    EXPECT_TRUE(document.value().is_number()) << test.input;
    EXPECT_EQ(document.value().unexpected(), test.description) << test.input;
  }
}

TEST(Numbers, ReadAsTheNearestDouble) {
  struct Case {
    std::string input;
    double value;
  };
  // number() gives the nearest double for integer literals too. 9007199254740993 (2^53 + 1) has no
  // exact double, so it rounds to the even neighbour 9007199254740992.
  const Case cases[] = {
      {"45", 45.0},
      {"-33.8688", -33.8688},
      {"0.1", 0.1},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"4.9e-324", 4.9e-324},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"9007199254740993", 9007199254740992.0},
      {"-9223372036854775808", -9223372036854775808.0},
  };
  for (const Case& test : cases) {
    auto document = parse_document(test.input);
    ASSERT_TRUE(document) << test.input << ": " << document.error();
    EXPECT_EQ(document.value().number(), test.value) << test.input;
  }
  EXPECT_EQ(parse_document("4294967295").value().unsigned_integer(), 4294967295u);
  EXPECT_EQ(parse_document("-7").value().negative_integer(), -7);
}

TEST(Strings, DecodeEscapesAndSurrogatePairs) {
  struct Case {
    std::string input;
    std::string text;
  };
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
      {"\"h\xC3\xA9llo \xF0\x9F\x98\x80\x7F\"", "h\xC3\xA9llo \xF0\x9F\x98\x80\x7F"},
  };
  for (const Case& test : cases) {
    auto document = parse_document(test.input);
    ASSERT_TRUE(document) << test.input << ": " << document.error();
    ASSERT_TRUE(document.value().is_string());
    EXPECT_EQ(document.value().string(), test.text) << test.input;
  }
}

// These descriptions are the text that invalid_type and invalid_value splice into their messages.
// null is bare; booleans and numbers carry their literal in backticks; strings are quoted with
// escapes; and arrays and objects are only named "sequence" and "map".
TEST(Descriptions, QuoteStringsWithEscapesAndNameOtherKinds) {
  struct Case {
    std::string input;
    std::string description;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {R"("a\"b")", R"(string "a\"b")"},
      {R"("back\\slash")", R"(string "back\\slash")"},
      {R"("l1\nl2\r\t")", R"(string "l1\nl2\r\t")"},
      {R"("\u001b[0m\u0000\u007f")", R"(string "\u{1b}[0m\0\u{7f}")"},
      {"\"caf\xC3\xA9 'x'\"", "string \"caf\xC3\xA9 'x'\""},
      // No-break space, zero width joiner, a combining accent and a private-use character are
      // escaped; letters, emoji and quotes other than the double quote are not.
      {"\"a\xC2\xA0"
       "b\"",
       R"(string "a\u{a0}b")"},
      {"\"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB\"",
       "string \"\xF0\x9F\x91\xA9\\u{200d}\xF0\x9F\x92\xBB\""},
      {"\"e\xCC\x81\"", R"(string "e\u{301}")"},
      {"\"\xEE\x80\x80\"", R"(string "\u{e000}")"},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const Case& test : cases) {
    auto document = parse_document(test.input);
    ASSERT_TRUE(document) << test.input << ": " << document.error();
    EXPECT_EQ(document.value().unexpected(), test.description) << test.input;
  }
  // invalid_type and invalid_value share one shape: the kind of failure, the value's description,
  // then "expected" and the caller's wording.
  const Value five = parse_document("5").value();
  EXPECT_EQ(invalid_type(five, "a string"), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(invalid_value(parse_document("-1").value(), "u32"), "invalid value: integer `-1`, expected u32");
}

// Members keep document order and duplicates. Nothing merges repeated keys, so any lookup by key
// must choose among them itself.
TEST(Objects, KeepEveryMemberInDocumentOrderIncludingRepeatedKeys) {
  auto document = parse_document(R"({"b":1,"a":[true,null],"b":"x"})");
  ASSERT_TRUE(document) << document.error();
  const auto& members = document.value().members();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].key, "b");
  EXPECT_EQ(members[1].key, "a");
  EXPECT_EQ(members[1].value.elements().size(), 2u);
  EXPECT_TRUE(members[1].value.elements()[1].is_null());
  EXPECT_EQ(members[2].value.string(), "x");
}

TEST(Documents, AllowOnlyJsonWhiteSpaceAroundTheValue) {
  // Only space, tab, CR and LF are skipped. A leading form feed gives "expected value", and two
  // trailing non-ASCII bytes give "trailing characters" at the first of them, column 3.
  EXPECT_TRUE(parse_document(" \t\r\n{} \t\r\n"));
  EXPECT_EQ(error_of("\f{}"), "expected value at line 1 column 1");
  EXPECT_EQ(error_of("{}\xC2\xA0"), "trailing characters at line 1 column 3");
}

}  // namespace
}  // namespace quorvella::core::json
