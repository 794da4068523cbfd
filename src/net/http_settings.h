#pragma once

#include <chrono>
#include <string>

namespace quorvella::net {

// How HTTPS requests are made: the trusted roots held by the program and the connect limit.
struct HttpSettings {
  std::string trusted_roots_pem;
  std::chrono::milliseconds connect_limit{20'000};
};

}  // namespace quorvella::net
