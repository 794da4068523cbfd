#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace quorvella::vision {

class KeyStore;

// How HTTPS requests are made: the trusted roots held by the program and the connect limit.
struct HttpSettings {
  std::string trusted_roots_pem;
  std::chrono::milliseconds connect_limit{20'000};
};

// The outside services of analysis and key checks; fixed at start-up.
struct VisionServices {
  std::string anthropic_base_url;  // e.g. "https://api.anthropic.com"
  std::string openai_base_url;     // e.g. "https://api.openai.com"
  HttpSettings http;
  std::chrono::milliseconds key_check_limit{30'000};
  std::chrono::milliseconds analysis_limit{300'000};
  std::shared_ptr<KeyStore> keys;
};

}  // namespace quorvella::vision
