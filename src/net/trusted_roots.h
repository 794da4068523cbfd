#pragma once

#include <string>
#include <string_view>

namespace quorvella::net {

// The public root certificates the host trusts, as PEM text, taken from the system's CA bundle
// when the program was built.
std::string bundled_trusted_roots();

}  // namespace quorvella::net
