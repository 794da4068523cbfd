#include <gtest/gtest.h>

#include <string>

#include "support/memory_key_store.h"
#include "vision/commands.h"
#include "vision/read_api_key.h"

namespace quorvella::vision {
namespace {

std::string reply(const core::CommandResult& result) {
  return result.ok() ? result.value().text : result.error();
}

// Store failures, which a healthy keyring rarely gives, become the commands' own messages.
TEST(ApiKeyCommands, StoreFailuresAreQuotedWithTheProvider) {
  test_support::MemoryKeyStore keys;
  keys.secrets["claude"] = "sk-ant";
  keys.failing["openai"] = "the collection is locked";
  EXPECT_EQ(reply(api_key_status(keys)), R"({"claude":true,"openai":false})");
  EXPECT_EQ(reply(save_api_key(keys, "openai", "sk-proj")),
            "Couldn't save the openai API key to the keychain: the collection is locked");
  EXPECT_EQ(reply(delete_api_key(keys, "openai")),
            "Couldn't remove the openai API key from the keychain: the collection is locked");
  EXPECT_EQ(read_api_key(keys, "openai").error(),
            "Couldn't read the openai API key from the keychain: the collection is locked");
}

TEST(ApiKeyCommands, AnEmptyStoredSecretIsNoKey) {
  test_support::MemoryKeyStore keys;
  keys.secrets["claude"] = "";
  keys.secrets["openai"] = " ";
  EXPECT_EQ(reply(api_key_status(keys)), R"({"claude":false,"openai":true})");
}

}  // namespace
}  // namespace quorvella::vision
