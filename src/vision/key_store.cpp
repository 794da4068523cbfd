#include "vision/key_store.h"

namespace quorvella::vision {

// Recognises exactly the two provider ids, claude and openai.
bool is_provider_id(std::string_view provider) noexcept {
  return provider == "claude" || provider == "openai";
}

}  // namespace quorvella::vision
