#pragma once

#include <string_view>

namespace quorvella::net {

// The public root certificates the host trusts, as PEM text, taken from the system's CA bundle
// when the program was built.
std::string_view bundled_trusted_roots() noexcept;

}  // namespace quorvella::net
