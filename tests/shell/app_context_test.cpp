#include "shell/app_context.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

namespace quorvella::shell {
namespace {

AppContext built() {
  auto context = build_app_context(AssetTable());
  EXPECT_TRUE(context) << (context ? "" : context.error());
  return std::move(context).value();
}

TEST(AppContext, DescribesTheOneMainWindow) {
  const AppContext context = built();
  ASSERT_EQ(context.config.windows.size(), 1u);
  const WindowConfig& window = context.config.windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Quorvella");
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(std::make_pair(window.width, window.height), std::make_pair(1200, 780));
  EXPECT_EQ(std::make_pair(window.min_width, window.min_height), std::make_pair(960, 640));
  EXPECT_TRUE(window.centred && window.resizable && window.dark_theme && window.file_drop && window.visible);
  EXPECT_FALSE(window.maximized || window.fullscreen || window.private_browsing);
  EXPECT_EQ((std::array{window.background.red, window.background.green, window.background.blue,
                        window.background.alpha}),
            (std::array<std::uint8_t, 4>{15, 16, 18, 255}));
}

TEST(AppContext, CarriesIdentityPackageAndIcons) {
  const AppContext context = built();
  EXPECT_EQ(context.config.identity.identifier, "com.vintrek.quorvella");
  EXPECT_EQ(context.config.identity.description, "Quorvella: AI-generated stock footage metadata");
  EXPECT_EQ(context.package.name, "Quorvella");
  EXPECT_EQ(context.package.package_name, "clipvane");
  EXPECT_EQ(context.default_icon.rgba.size(), 16u * 16u * 4u);
  EXPECT_EQ(context.icon_images.size(), 3u);
  EXPECT_EQ(context.config.external_tools,
            (std::vector<std::string>{"binaries/ffmpeg", "binaries/ffprobe", "binaries/exiftool"}));
}

TEST(AppContext, PolicyKeepsThePageToItsOwnFiles) {
  EXPECT_EQ(
      built().config.security_policy.header_text(),
      "base-uri 'none'; connect-src 'none'; default-src 'self'; font-src 'self' data:; form-action 'none'; "
      "frame-src 'none'; img-src 'self' data: blob:; object-src 'none'; script-src 'self'; "
      "style-src 'self' 'unsafe-inline'");
}

TEST(AppContext, GrantCoversThePagesServicesOnly) {
  const PermissionGrant grant = built().grant;
  struct Case {
    std::string_view window, origin, facility, command;
    bool allowed;
  };
  const Case cases[] = {
      {"main", app_origin, "dialog", "open", true},
      {"main", app_origin, "dialog", "save", true},
      {"main", app_origin, "dialog", "message", true},
      {"main", app_origin, "fs", "write_file", true},
      {"main", app_origin, "fs", "write_text_file", true},
      {"main", app_origin, "event", "listen", true},
      {"main", app_origin, "window", "start_dragging", true},
      {"main", app_origin, "window", "internal_toggle_maximize", true},
      {"main", app_origin, "opener", "open_url", false},
      {"main", app_origin, "fs", "read_file", false},
      {"main", app_origin, "fs", "exists", false},
      {"main", app_origin, "window", "close", false},
      {"main", "https://example.com", "dialog", "open", false},
      {"other", app_origin, "dialog", "open", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grant.allows(c.window, c.origin, c.facility, c.command), c.allowed)
        << c.facility << "." << c.command;
  }
}

std::string source_file(const std::string& path) {
  std::ifstream file(std::string(QUORVELLA_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The version stands once, in the project() line; every other copy must agree with it.
TEST(ProjectVersion, IsTheSameInTheHostAndThePagePackage) {
  std::smatch match;
  const std::string cmake_lists = source_file("CMakeLists.txt");
  ASSERT_TRUE(std::regex_search(cmake_lists, match,
                                std::regex(R"(project\(quorvella VERSION (\d+)\.(\d+)\.(\d+)[\s)])")));
  const std::string version = match[1].str() + "." + match[2].str() + "." + match[3].str();

  const AppContext context = built();
  EXPECT_EQ(context.config.identity.version, version);
  const SemanticVersion& package = context.package.version;
  EXPECT_EQ(std::to_string(package.major) + "." + std::to_string(package.minor) + "." +
                std::to_string(package.patch),
            version);
  EXPECT_EQ(nlohmann::json::parse(source_file("web/package.json")).value("version", ""), version);
}

TEST(SemanticVersion, AcceptsOnlyThreePlainNumbers) {
  for (const char* bad :
       {"", "1", "1.0", "1.0.", "1..1", "01.0.1", "1.0.1.2", "1.0.x", "+1.0.1", "1.0.1-rc"}) {
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
  }
  const auto version = parse_semantic_version("10.20.30");
  ASSERT_TRUE(version);
  EXPECT_EQ(version.value().minor, 20u);
}

}  // namespace
}  // namespace quorvella::shell
