/*
 * Reads one provider's key, rejecting unknown ids before the store is asked and prefixing store
 * errors with the provider. An absent entry passes through as an empty optional, not as a failure.
 */
#include "vision/read_api_key.h"

namespace quorvella::vision {

core::Outcome<std::optional<std::string>> read_api_key(KeyStore& keys, const std::string& provider) {
  if (!is_provider_id(provider)) return core::Failure{"Unknown key provider: " + provider};
  auto secret = keys.read(provider);
  if (!secret)
    return core::Failure{"Couldn't read the " + provider + " API key from the keychain: " + secret.error()};
  return secret;
}

}  // namespace quorvella::vision
