#include "vision/commands.h"
#include "vision/read_api_key.h"

namespace quorvella::vision {

namespace {

// A store failure counts as no key: the page only learns which keys are there.
bool has_key(KeyStore& keys, const std::string& provider) {
  auto key = read_api_key(keys, provider);
  return key.ok() && key.value().has_value() && !key.value()->empty();
}

}  // namespace

core::CommandResult api_key_status(KeyStore& keys) {
  auto flag = [](bool set) { return set ? "true" : "false"; };
  return core::JsonText{std::string(R"({"claude":)") + flag(has_key(keys, "claude")) + R"(,"openai":)" +
                        flag(has_key(keys, "openai")) + "}"};
}

}  // namespace quorvella::vision
