#include <gtest/gtest.h>

#include <string>

#include "lib/open_report_email.h"

namespace quorvella::host {
namespace {

TEST(ReportEmailLinkTest, EncodesSubjectAndBody) {
  struct Case {
    const char* subject;
    const char* body;
    std::string link_tail;
  };
  const Case cases[] = {
      {"", "a\nb", "?subject=&body=a%0D%0Ab"},
      {"", "a\r\nb", "?subject=&body=a%0D%0D%0Ab"},
      {"", "a\rb", "?subject=&body=a%0Db"},
      {"Re: x \xE2\x80\x94 y", "", "?subject=Re%3A%20x%20%E2%80%94%20y&body="},
      {"", "", "?subject=&body="},
      {"-._~", "AZaz09", "?subject=%2D%2E%5F%7E&body=AZaz09"},
      {"a\nb", "", "?subject=a%0Ab&body="},  // the subject keeps its line feed as it is
      {"", "%&?=+", "?subject=&body=%25%26%3F%3D%2B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(report_email_link(c.subject, c.body), "mailto:" + std::string(support_mailbox) + c.link_tail)
        << c.subject << " / " << c.body;
  }
}

TEST(ReportEmailLinkTest, OpenerFailureBecomesTheMessage) {
  UriOpener failing = [](const std::string&) -> std::optional<std::string> { return "no handler"; };
  auto result = open_report_email(failing, "s", "b");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Couldn't open your email app: no handler.");

  std::string opened;
  UriOpener recording = [&](const std::string& uri) -> std::optional<std::string> {
    opened = uri;
    return std::nullopt;
  };
  auto done = open_report_email(recording, "s", "b");
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(done.value().text, "null");
  EXPECT_EQ(opened, "mailto:" + std::string(support_mailbox) + "?subject=s&body=b");
}

}  // namespace
}  // namespace quorvella::host
