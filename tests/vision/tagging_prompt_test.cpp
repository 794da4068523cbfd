#include "vision/tagging_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvella::vision {
namespace {

constexpr std::string_view first_line =
    "You are tagging stock video footage for a searchable library. Based on these frames sampled from one "
    "video clip, respond with ONLY a JSON object (no markdown fences, no commentary) matching this exact "
    "shape:\n{\"title\": string, \"description\": string, \"keywords\": string[], \"locationGuess\": string "
    "| "
    "null}\n\n- title: ";
constexpr std::string_view base_ending =
    "so return null rather than inventing a location you can't actually infer.";
constexpr std::string_view vocabulary_ending = "if they fit better. Preferred vocabulary: ";
constexpr std::string_view style_lead =
    "\n\nThe user has also given this style guidance \xE2\x80\x94 follow it when writing the title and "
    "description: ";

// The fixed pieces are 448 + 515 bytes around the count, 312 before the vocabulary, 100 before the notes.
constexpr std::size_t base_size = 448 + 515;

bool ends_with(const std::string& text, std::string_view ending) { return text.ends_with(ending); }

TEST(TaggingPrompt, BaseTextAloneWithoutVocabularyOrNotes) {
  const std::string prompt = build_tagging_prompt(20, {}, " \t\n ");
  EXPECT_EQ(prompt.size(), base_size + 2);
  EXPECT_TRUE(prompt.starts_with(first_line));
  EXPECT_TRUE(ends_with(prompt, base_ending));
  EXPECT_NE(prompt.find("\n- keywords: about 20 relevant single- or short-phrase tags"), std::string::npos);
  EXPECT_EQ(prompt.find('\r'), std::string::npos);
  EXPECT_NE(prompt.find("other visual cues \xE2\x80\x94 this is a low-confidence guess"), std::string::npos);
}

TEST(TaggingPrompt, CountIsWrittenAsPlainDigitsUnclamped) {
  for (const auto& [count, digits] : std::vector<std::pair<std::uint32_t, std::string>>{
           {0, "0"}, {5, "5"}, {1000, "1000"}, {4294967295u, "4294967295"}}) {
    const std::string prompt = build_tagging_prompt(count, {}, "");
    EXPECT_NE(prompt.find("about " + digits + " relevant"), std::string::npos) << digits;
    EXPECT_EQ(prompt.size(), base_size + digits.size());
  }
}

TEST(TaggingPrompt, VocabularyIsJoinedUnchanged) {
  const std::string two = build_tagging_prompt(20, {"sunset", "beach"}, "");
  EXPECT_TRUE(ends_with(two, std::string(vocabulary_ending) + "sunset, beach"));
  EXPECT_EQ(two.size(), base_size + 2 + 312 + std::string("sunset, beach").size());
  EXPECT_NE(two.find("actually infer.\n\nThe user maintains a preferred keyword vocabulary"),
            std::string::npos);

  const std::string one_empty = build_tagging_prompt(20, {""}, "");
  EXPECT_TRUE(ends_with(one_empty, vocabulary_ending));
  EXPECT_EQ(one_empty.size(), base_size + 2 + 312);

  const std::string untouched = build_tagging_prompt(20, {" a,b ", "a,b ", ""}, "");
  EXPECT_TRUE(ends_with(untouched, std::string(vocabulary_ending) + " a,b , a,b , "));
}

TEST(TaggingPrompt, StyleNotesAreTrimmedAndKeepInnerLineBreaks) {
  const std::string notes = build_tagging_prompt(20, {}, " \n Keep it calm.\nNo hype. \xC2\xA0\n");
  EXPECT_TRUE(
      ends_with(notes, std::string(base_ending) + std::string(style_lead) + "Keep it calm.\nNo hype."));
  EXPECT_EQ(notes.size(), base_size + 2 + 100 + std::string("Keep it calm.\nNo hype.").size());

  EXPECT_EQ(build_tagging_prompt(20, {}, "\t \n\r\n"), build_tagging_prompt(20, {}, ""));
}

TEST(TaggingPrompt, VocabularyComesBeforeStyle) {
  const std::string both = build_tagging_prompt(7, {"drone"}, "Plain words.");
  const std::string expected_tail = std::string(base_ending) + "\n\nThe user maintains";
  const auto vocabulary_at = both.find(expected_tail);
  const auto style_at = both.find(style_lead);
  ASSERT_NE(vocabulary_at, std::string::npos);
  ASSERT_NE(style_at, std::string::npos);
  EXPECT_LT(vocabulary_at, style_at);
  EXPECT_TRUE(
      ends_with(both, std::string(vocabulary_ending) + "drone" + std::string(style_lead) + "Plain words."));
}

}  // namespace
}  // namespace quorvella::vision
