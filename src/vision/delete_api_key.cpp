/*
 * Removes one provider's key, rejecting ids other than claude and openai before the store is
 * touched, and answers core::null_reply() on success.
 */
#include "vision/commands.h"
#include "vision/key_store.h"

namespace quorvella::vision {

core::CommandResult delete_api_key(KeyStore& keys, const std::string& provider) {
  if (!is_provider_id(provider)) return core::Failure{"Unknown key provider: " + provider};
  auto removed = keys.remove(provider);
  if (!removed) {
    return core::Failure{"Couldn't remove the " + provider +
                         " API key from the keychain: " + removed.error()};
  }
  return core::null_reply();
}

}  // namespace quorvella::vision
