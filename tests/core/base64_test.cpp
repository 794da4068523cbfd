/*
 * Checks the Base64 encoder's output text, and the length and placement of text from the append
 * form.
 */
#include "core/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvella::core {
namespace {

TEST(Base64Test, StandardAlphabetWithPadding) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xd8\xff\xe0", 4), "/9j/4A=="},
      {std::string("\xfb\xef\xbe", 3), "++++"},
  };
  for (const auto& c : cases) EXPECT_EQ(base64(c.bytes), c.text);
}

TEST(Base64Test, AppendsAfterWhatTheTextHolds) {
  std::string text = "data:";
  // The 5242880 bytes are 3 × 1747626 + 2, so the text ends with one '=' and gains 4 × 1747627
  // characters after "data:".
  append_base64(std::string(5 * 1024 * 1024, 'a'), text);  // more than one encoder call
  EXPECT_EQ(text.size(), 5 + base64_length(5 * 1024 * 1024));
  EXPECT_EQ(text.substr(0, 9), "data:YWFh");
  EXPECT_EQ(text.substr(text.size() - 4), "YWE=");
}

}  // namespace
}  // namespace quorvella::core
