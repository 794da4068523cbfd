#pragma once

#include <string>

namespace quorvella::net {

// "{number} {standard reason phrase}", or "{number} <unknown status code>" for a number without one.
std::string status_text(unsigned status);

}  // namespace quorvella::net
