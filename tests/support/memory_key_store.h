#pragma once

// An in-memory KeyStore for tests of the code that reads keys:
//
//   auto keys = std::make_shared<test_support::MemoryKeyStore>();
//   keys->secrets["claude"] = "sk-ant-test";
//   keys->failing["openai"] = "the store is locked";  // every call for "openai" fails with this text
//   services.keys = keys;

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vision/key_store.h"

namespace quorvella::test_support {

class MemoryKeyStore final : public vision::KeyStore {
 public:
  std::map<std::string, std::string, std::less<>> secrets;
  std::map<std::string, std::string, std::less<>> failing;
  int reads = 0;

  core::Outcome<std::optional<std::string>> read(std::string_view provider) override {
    ++reads;
    if (auto failure = failing.find(provider); failure != failing.end())
      return core::Failure{failure->second};
    auto found = secrets.find(provider);
    if (found == secrets.end()) return std::optional<std::string>{};
    return std::optional<std::string>{found->second};
  }
  core::Outcome<vision::Stored> write(std::string_view provider, std::string_view secret) override {
    if (auto failure = failing.find(provider); failure != failing.end())
      return core::Failure{failure->second};
    secrets.insert_or_assign(std::string(provider), std::string(secret));
    return vision::Stored{};
  }
  core::Outcome<vision::Stored> remove(std::string_view provider) override {
    if (auto failure = failing.find(provider); failure != failing.end())
      return core::Failure{failure->second};
    if (auto found = secrets.find(provider); found != secrets.end()) secrets.erase(found);
    return vision::Stored{};
  }
};

}  // namespace quorvella::test_support
