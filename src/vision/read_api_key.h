#pragma once

#include <optional>
#include <string>

#include "core/outcome.h"
#include "vision/key_store.h"

namespace quorvella::vision {

// The provider's stored key exactly as stored, none when no key is stored, or the message
// "Unknown key provider: {}" / "Couldn't read the {} API key from the keychain: {}".
core::Outcome<std::optional<std::string>> read_api_key(KeyStore& keys, const std::string& provider);

}  // namespace quorvella::vision
