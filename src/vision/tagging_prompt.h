#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvella::vision {

// The instruction sent beside the frames: what to look at, the JSON object to answer with, and
// the user's keyword count, preferred vocabulary and style notes.
std::string build_tagging_prompt(std::uint32_t target_keyword_count,
                                 const std::vector<std::string>& preferred_keywords,
                                 std::string_view style_notes);

}  // namespace quorvella::vision
