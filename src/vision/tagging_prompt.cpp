/*
 * Builds the analysis prompt by concatenation: fixed instructions with the keyword count spliced
 * into their middle, then an optional vocabulary paragraph and an optional style paragraph. Each
 * optional part brings its own blank line before it, so a part that is left out leaves no stray
 * spacing.
 */
#include "vision/tagging_prompt.h"

#include <string>

#include "core/text.h"

namespace quorvella::vision {
namespace {

constexpr std::string_view base_before_count =
    "You are tagging stock video footage for a searchable library. Based on these frames sampled from one "
    "video clip, respond with ONLY a JSON object (no markdown fences, no commentary) matching this exact "
    "shape:\n"
    "{\"title\": string, \"description\": string, \"keywords\": string[], \"locationGuess\": string | null}\n"
    "\n"
    "- title: a short, human-readable summary (60-100 characters).\n"
    "- description: 1-3 sentences describing the content and action.\n"
    "- keywords: about ";

constexpr std::string_view base_after_count =
    " relevant single- or short-phrase tags covering subject matter, setting, camera/shot type, lighting, "
    "color, mood/style, people presence, and season/weather where applicable (e.g. \"aerial shot\", "
    "\"natural lighting\", \"no people\").\n"
    "- locationGuess: your best guess at the specific filming location (e.g. \"Big Sur, California\") based "
    "on visible landmarks, signage, terrain, or other visual cues \u2014 this is a low-confidence guess, not "
    "exact data, so return null rather than inventing a location you can't actually infer.";

constexpr std::string_view vocabulary_lead =
    "\n\nThe user maintains a preferred keyword vocabulary for their library. When a term from this list "
    "accurately applies to the footage, use it verbatim instead of inventing a synonym \u2014 but it's fine "
    "(and expected) to also include other relevant keywords not on this list if they fit better. Preferred "
    "vocabulary: ";

constexpr std::string_view style_lead =
    "\n\nThe user has also given this style guidance \u2014 follow it when writing the title and "
    "description: ";

}  // namespace

std::string build_tagging_prompt(std::uint32_t target_keyword_count,
                                 const std::vector<std::string>& preferred_keywords,
                                 std::string_view style_notes) {
  std::string prompt;
  prompt.append(base_before_count);
  // For example, a count of 25 makes the line read "about 25 relevant single- or short-phrase
  // tags"; a count of 0 is written as "about 0".
  prompt.append(std::to_string(target_keyword_count));
  prompt.append(base_after_count);

  // With keywords {"beach", "dusk"}, the lead is followed by "beach, dusk". Entries are joined
  // with ", " exactly as given, with no trimming or escaping, and a blank entry is still joined.
  if (!preferred_keywords.empty()) {
    prompt.append(vocabulary_lead);
    for (std::size_t i = 0; i < preferred_keywords.size(); ++i) {
      if (i > 0) prompt.append(", ");
      prompt.append(preferred_keywords[i]);
    }
  }

  // Only surrounding white space is dropped. Notes made only of white space add nothing, while
  // line breaks inside the notes are kept.
  const std::string_view notes = core::trim_white_space(style_notes);
  if (!notes.empty()) {
    prompt.append(style_lead);
    prompt.append(notes);
  }
  return prompt;
}

}  // namespace quorvella::vision
