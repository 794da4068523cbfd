#include <gtest/gtest.h>

#include "lib/desktop_folders.h"
#include "lib/gio_uri_opener.h"
#include "lib/open_report_email.h"

namespace quorvella::host {
namespace {

TEST(OpenReportEmailNoHandlerTest, FailsWithTheDesktopsReason) {
  testing::DesktopFolders desktop;  // no handler registered anywhere
  auto result = open_report_email(make_gio_uri_opener(), "subject", "body");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().rfind("Couldn't open your email app: ", 0), 0u) << result.error();
  EXPECT_EQ(result.error().back(), '.');
  EXPECT_GT(result.error().size(), std::string("Couldn't open your email app: .").size());
}

}  // namespace
}  // namespace quorvella::host
