#include "lib/open_report_email.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "lib/desktop_folders.h"
#include "lib/gio_uri_opener.h"

namespace quorvella::host {
namespace {

std::string wait_for_file(const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The desktop's default mail handler receives the exact link, one argument, no shell between.
TEST(OpenReportEmailTest, HandsTheExactLinkToTheDefaultMailHandler) {
  testing::DesktopFolders desktop;
  struct Case {
    const char* subject;
    const char* body;
    const char* tail;
  };
  const Case cases[] = {
      {"Report: clip \xE2\x80\x94 1", "a\nb", "?subject=Report%3A%20clip%20%E2%80%94%201&body=a%0D%0Ab"},
      {"", "a\r\nb", "?subject=&body=a%0D%0D%0Ab"},
      {"", "", "?subject=&body="},
      {"$(touch x); `id`", "'\"", "?subject=%24%28touch%20x%29%3B%20%60id%60&body=%27%22"},
  };
  int index = 0;
  for (const auto& c : cases) {
    const auto record = desktop.root() / ("link-" + std::to_string(index++));
    desktop.install_mail_recorder(record);
    auto result = open_report_email(make_gio_uri_opener(), c.subject, c.body);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().text, "null");
    EXPECT_EQ(wait_for_file(record), "mailto:" + std::string(support_mailbox) + c.tail);
  }
}

}  // namespace
}  // namespace quorvella::host
