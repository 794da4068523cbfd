#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "net/http_settings.h"

namespace quorvella::vision {

class KeyStore;

// The outside services of analysis and key checks; fixed at start-up.
struct VisionServices {
  std::string anthropic_base_url;  // e.g. "https://api.anthropic.com"
  std::string openai_base_url;     // e.g. "https://api.openai.com"
  net::HttpSettings http;
  std::chrono::milliseconds key_check_limit{30'000};
  std::chrono::milliseconds analysis_limit{300'000};
  std::shared_ptr<KeyStore> keys;
};

}  // namespace quorvella::vision
