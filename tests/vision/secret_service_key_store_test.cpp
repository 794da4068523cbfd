#include "vision/secret_service_key_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "vision/commands.h"
#include "vision/read_api_key.h"

namespace quorvella::vision {
namespace {

// The keyring tests write and remove the real entries, so they run only in a throw-away session.
bool home_is_temporary() {
  const char* home = std::getenv("HOME");
  if (home == nullptr) return false;
  std::string temporary = std::filesystem::temp_directory_path().string();
  return std::string(home).rfind(temporary + "/", 0) == 0;
}

class SecretServiceKeyStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
      GTEST_SKIP() << "no D-Bus session bus: run under tests/vision/with-keyring.sh";
    }
    if (!home_is_temporary()) {
      GTEST_SKIP() << "HOME is not under the temporary folder: the keyring tests run only in a throw-away "
                      "session (tests/vision/with-keyring.sh), never against a real keyring";
    }
    ASSERT_TRUE(store.remove("claude").ok());
    ASSERT_TRUE(store.remove("openai").ok());
  }

  std::string reply(const core::CommandResult& result) {
    return result.ok() ? result.value().text : result.error();
  }
  std::string stored(const std::string& provider) {
    auto key = read_api_key(store, provider);
    if (!key) return "failure: " + key.error();
    return key.value() ? *key.value() : "none";
  }

  SecretServiceKeyStore store;
};

TEST_F(SecretServiceKeyStoreTest, SavesReadsReportsAndRemovesKeys) {
  EXPECT_EQ(reply(api_key_status(store)), R"({"claude":false,"openai":false})");

  EXPECT_EQ(reply(save_api_key(store, "claude", " \u00a0sk-ant-one\r\n")), "null");
  EXPECT_EQ(stored("claude"), "sk-ant-one");
  EXPECT_EQ(reply(api_key_status(store)), R"({"claude":true,"openai":false})");

  EXPECT_EQ(reply(save_api_key(store, "claude", "sk-ant-two \u00e9")), "null");
  EXPECT_EQ(reply(save_api_key(store, "openai", "sk-proj")), "null");
  EXPECT_EQ(stored("claude"), "sk-ant-two \u00e9");
  EXPECT_EQ(stored("openai"), "sk-proj");
  EXPECT_EQ(reply(api_key_status(store)), R"({"claude":true,"openai":true})");

  EXPECT_EQ(reply(delete_api_key(store, "claude")), "null");
  EXPECT_EQ(stored("claude"), "none");
  EXPECT_EQ(stored("openai"), "sk-proj");
  EXPECT_EQ(reply(api_key_status(store)), R"({"claude":false,"openai":true})");
  // Removing a key that is not there succeeds.
  EXPECT_EQ(reply(delete_api_key(store, "claude")), "null");
}

TEST_F(SecretServiceKeyStoreTest, BlankKeysAndUnknownProvidersAreRefused) {
  EXPECT_EQ(reply(save_api_key(store, "claude", " \t\n\u3000")), "Enter a key first.");
  EXPECT_EQ(reply(save_api_key(store, "Claude", "   ")), "Enter a key first.");
  EXPECT_EQ(reply(save_api_key(store, "Claude", "sk-ant")), "Unknown key provider: Claude");
  EXPECT_EQ(reply(delete_api_key(store, "OpenAI")), "Unknown key provider: OpenAI");
  EXPECT_EQ(stored("gemini"), "failure: Unknown key provider: gemini");
  EXPECT_EQ(reply(api_key_status(store)), R"({"claude":false,"openai":false})");
}

TEST_F(SecretServiceKeyStoreTest, AKeyHoldingANulIsRefusedAndNothingIsStored) {
  using namespace std::string_literals;
  const std::string refusal =
      "This key contains a NUL character, which the keychain can't store. Copy the key again from your "
      "provider's website and paste it in.";
  ASSERT_EQ(reply(save_api_key(store, "openai", "sk-proj-kept")), "null");
  for (const std::string& key : {"sk-ant-new\0tail"s, "\0sk-ant-new"s, " sk-ant-new\0 "s}) {
    EXPECT_EQ(reply(save_api_key(store, "claude", key)), refusal);
    EXPECT_EQ(stored("claude"), "none");
  }

  ASSERT_EQ(reply(save_api_key(store, "claude", "sk-ant-kept")), "null");
  EXPECT_EQ(reply(save_api_key(store, "claude", "sk-ant-new\0tail"s)), refusal);
  EXPECT_EQ(stored("claude"), "sk-ant-kept");
  EXPECT_EQ(stored("openai"), "sk-proj-kept");
  // The provider is still checked first.
  EXPECT_EQ(reply(save_api_key(store, "gemini", "sk\0"s)), "Unknown key provider: gemini");
}

TEST_F(SecretServiceKeyStoreTest, ABlankSecretStoredElsewhereCountsAsSet) {
  ASSERT_TRUE(store.write("openai", "   ").ok());
  EXPECT_EQ(stored("openai"), "   ");
  EXPECT_EQ(reply(api_key_status(store)), R"({"claude":false,"openai":true})");
}

TEST(SecretServiceKeyStoreDeathTest, WithoutADaemonTheStatusIsAllFalse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process holds no bus connection yet
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvella-bus", 1);
        SecretServiceKeyStore dead;
        std::cerr << api_key_status(dead).value().text << "\n"
                  << save_api_key(dead, "claude", "sk-ant").error() << "\n"
                  << delete_api_key(dead, "openai").error() << "\n"
                  << read_api_key(dead, "claude").error() << "\n";
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "\\{\"claude\":false,\"openai\":false\\}\n"
      "Couldn't save the claude API key to the keychain: .+\n"
      "Couldn't remove the openai API key from the keychain: .+\n"
      "Couldn't read the claude API key from the keychain: .+\n");
}

}  // namespace
}  // namespace quorvella::vision
