#pragma once

#include "vision/key_store.h"

namespace quorvella::vision {

// The keys in the desktop's Secret Service (the login keyring): one item per provider with the
// attributes service = "brevanton" and account = the provider id.
class SecretServiceKeyStore final : public KeyStore {
 public:
  core::Outcome<std::optional<std::string>> read(std::string_view provider) override;
  core::Outcome<Stored> write(std::string_view provider, std::string_view secret) override;
  core::Outcome<Stored> remove(std::string_view provider) override;
};

}  // namespace quorvella::vision
