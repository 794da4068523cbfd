#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvella::vision {

enum class RequestKind { claude, openai };

// What one model key of the page stands for.
struct ModelChoice {
  std::string_view provider_id;   // "claude" or "openai": the credential-store account
  std::string_view display_name;  // "Claude" or "OpenAI"
  std::string_view model_id;      // sent in the request body
  RequestKind request;
};

// The six model keys, compared byte for byte (no case folding, no trimming).
std::optional<ModelChoice> model_choice(std::string_view model_key);

// The provider id of a model key, or none for any other text.
std::optional<std::string_view> provider_for_model(std::string_view model_key);

}  // namespace quorvella::vision
