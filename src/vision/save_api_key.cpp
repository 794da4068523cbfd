#include "core/text.h"
#include "vision/commands.h"
#include "vision/key_store.h"

namespace quorvella::vision {

core::CommandResult save_api_key(KeyStore& keys, const std::string& provider, const std::string& key) {
  std::string_view trimmed = core::trim_white_space(key);
  // A blank key is refused before the provider is looked at.
  if (trimmed.empty()) return core::Failure{"Enter a key first."};
  if (!is_provider_id(provider)) return core::Failure{"Unknown key provider: " + provider};
  // The keychain keeps a secret only up to its first NUL; a cut key must never pass for a saved one.
  if (trimmed.find('\0') != std::string_view::npos)
    return core::Failure{
        "This key contains a NUL character, which the keychain can't store. Copy the key "
        "again from your provider's website and paste it in."};
  auto stored = keys.write(provider, trimmed);
  if (!stored)
    return core::Failure{"Couldn't save the " + provider + " API key to the keychain: " + stored.error()};
  return core::null_reply();
}

}  // namespace quorvella::vision
