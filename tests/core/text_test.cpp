#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvella::core {
namespace {

std::string utf8(char32_t code) {
  std::string text;
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
  return text;
}

constexpr char32_t white_space[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

TEST(TrimWhiteSpace, RemovesEveryWhiteSpaceCharacterAtBothEnds) {
  for (const char32_t code : white_space) {
    const std::string blank = utf8(code);
    EXPECT_EQ(trim_white_space(blank + "a b" + blank + blank), "a b") << std::hex << "U+" << +code;
    EXPECT_EQ(trim_white_space(blank), "") << std::hex << "U+" << +code;
  }
  std::string all;
  for (const char32_t code : white_space) all += utf8(code);
  EXPECT_EQ(trim_white_space(all + "key" + all), "key");
}

TEST(TrimWhiteSpace, KeepsCharactersThatOnlyLookBlank) {
  struct Case {
    std::string input;
    std::string trimmed;
  };
  const Case cases[] = {
      {"\xE2\x80\x8B"
       "a\xE2\x80\x8B",
       "\xE2\x80\x8B"
       "a\xE2\x80\x8B"},  // zero width space
      {"\xEF\xBB\xBF"
       "a",
       "\xEF\xBB\xBF"
       "a"},  // byte order mark
      {"\xE1\xA0\x8E"
       "a",
       "\xE1\xA0\x8E"
       "a"},                               // Mongolian vowel separator
      {" a \xC2\xA0 b ", "a \xC2\xA0 b"},  // inner blanks stay
      {"", ""},
      {"\xC2 a \xA0", "\xC2 a \xA0"},  // broken sequences at the ends are not blanks
      {" \xE3\x80", "\xE3\x80"},
  };
  for (const Case& test : cases) EXPECT_EQ(trim_white_space(test.input), test.trimmed);
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpartWithOneReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"h\xC3\xA9llo \xF0\x9F\x98\x80", "h\xC3\xA9llo \xF0\x9F\x98\x80"},
      {"\xC0\xAF", fffd + fffd},                        // overlong slash
      {"\xE0\x80\xAF", fffd + fffd + fffd},             // overlong, three bytes
      {"\xF0\x80\x80\xAF", fffd + fffd + fffd + fffd},  // overlong, four bytes
      {"\xED\xA0\x80", fffd + fffd + fffd},             // surrogate D800
      {"\xED\xBF\xBF", fffd + fffd + fffd},             // surrogate DFFF
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},         // U+10FFFF itself
      {"\xF5\x80", fffd + fffd},
      {"\xE1\x80", fffd},  // truncated at the end
      {"\xF0\x9F\x98", fffd},
      {"\xE1\x80"
       "A",
       fffd + "A"},  // truncated before ASCII
      {"\xF0\x9F"
       "\xC3\xA9",
       fffd + "\xC3\xA9"},
      {"\x80\xBF", fffd + fffd},  // lone continuation bytes
      {"\xFF", fffd},
      {"a\xF1\x80\x80\xE1\x80\xC2"
       "b\x80"
       "c\x80\xBF"
       "d",
       "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& test : cases) EXPECT_EQ(utf8_lossy(test.bytes), test.text);
}

TEST(ReadableQuote, CutsLongTextsBetweenCharactersAndSaysSo) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string start;  // readable_start
    std::string end;    // readable_end
  };
  const std::string e_acute = "\u00e9";
  const std::string snowman = "\u2603";
  const Case cases[] = {
      {"", 3, "", ""},
      {"abc", 3, "abc", "abc"},
      {"abcd", 3, "abc\u2026 (cut)", "(cut) \u2026bcd"},
      // Characters, not bytes, are counted, and none is split.
      {e_acute + e_acute + e_acute, 3, e_acute + e_acute + e_acute, e_acute + e_acute + e_acute},
      {e_acute + snowman + "x" + snowman, 2, e_acute + snowman + "\u2026 (cut)", "(cut) \u2026x" + snowman},
      {"a" + snowman + snowman, 1, "a\u2026 (cut)", "(cut) \u2026" + snowman},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readable_start(c.text, c.limit), c.start);
    EXPECT_EQ(readable_end(c.text, c.limit), c.end);
  }
  EXPECT_EQ(readable_start(std::string(quoted_text_limit, 'q')), std::string(quoted_text_limit, 'q'));
  EXPECT_EQ(readable_start(std::string(quoted_text_limit + 1, 'q')),
            std::string(quoted_text_limit, 'q') + "\u2026 (cut)");
}

}  // namespace
}  // namespace quorvella::core
