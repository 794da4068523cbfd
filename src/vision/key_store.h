#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/outcome.h"

namespace quorvella::vision {

struct Stored {};

// Where the API keys live, one secret per provider id. Failures carry the store's own error text.
class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // The secret as stored, or none when the store holds no entry for the provider.
  virtual core::Outcome<std::optional<std::string>> read(std::string_view provider) = 0;
  // Creates the entry or replaces its secret.
  virtual core::Outcome<Stored> write(std::string_view provider, std::string_view secret) = 0;
  // Removing an entry that does not exist succeeds.
  virtual core::Outcome<Stored> remove(std::string_view provider) = 0;
};

// True for exactly "claude" and "openai".
bool is_provider_id(std::string_view provider) noexcept;

}  // namespace quorvella::vision
