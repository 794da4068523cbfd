#pragma once

#include <string_view>

#include "core/outcome.h"
#include "vision/reply_records.h"

namespace quorvella::vision {

// Reads the model's answer into a RawResult, after removing the code fences models like to add.
// The failure message quotes the reader's error and the whole answer as received.
core::Outcome<RawResult> parse_model_reply(std::string_view answer);

}  // namespace quorvella::vision
