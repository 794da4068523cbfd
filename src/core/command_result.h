#pragma once

#include <string>

#include "core/outcome.h"

namespace quorvella::core {

// A command's success value, already written as compact JSON text.
struct JsonText {
  std::string text;
};

// What a command body answers: the JSON text of its success value, or its message text.
using CommandResult = Outcome<JsonText>;

inline CommandResult null_reply() { return JsonText{"null"}; }

}  // namespace quorvella::core
