#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/outcome.h"
#include "shell/embedded_file.h"
#include "shell/page_assets.h"

namespace quorvella::shell {

// The app's own origin; the page's stored data is filed under it, so it must never change.
inline constexpr std::string_view app_origin = "quorvella://localhost";
inline constexpr std::string_view app_scheme = "quorvella";

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

struct WindowConfig {
  std::string label;
  std::string page;  // below the app origin
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool centred = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true;
  bool dark_theme = true;
  Rgba background;
  bool file_drop = true;
  bool visible = true, focused = true;
  bool maximized = false, fullscreen = false;
  bool private_browsing = false;
};

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
};

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
};
core::Outcome<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string author;
  std::string description;
  std::string package_name;
};

// Directives in alphabetical order, each with its source list.
struct SecurityPolicy {
  std::vector<std::pair<std::string, std::string>> directives;
  // "base-uri 'none'; connect-src 'none'; ..." as sent in the Content-Security-Policy header.
  std::string header_text() const;
};

// Which of the shell's own services the page may call, for which window and origin.
struct PermissionEntry {
  std::string facility;  // e.g. "dialog"
  std::string command;   // e.g. "open"
  std::string window;
  std::string origin;
};

class PermissionGrant {
 public:
  PermissionGrant() = default;
  explicit PermissionGrant(std::vector<PermissionEntry> entries) : entries_(std::move(entries)) {}
  bool allows(std::string_view window, std::string_view origin, std::string_view facility,
              std::string_view command) const;
  const std::vector<PermissionEntry>& entries() const { return entries_; }

 private:
  std::vector<PermissionEntry> entries_;
};

struct AppConfig {
  Identity identity;
  std::vector<WindowConfig> windows;
  SecurityPolicy security_policy;
  std::string dev_server_url;
  std::string page_folder;
  std::vector<std::string> icons;
  std::vector<std::string> external_tools;
};

// A 16 x 16 RGBA image, four bytes a pixel.
struct WindowIcon {
  static constexpr int size = 16;
  std::span<const std::uint8_t> rgba;
};

// What start-up hands to the shell; read-only once built.
struct AppContext {
  AppConfig config;
  AssetTable assets;
  WindowIcon default_icon;
  std::vector<EmbeddedFile> icon_images;  // the PNG icons of the window, smallest first
  PackageInfo package;
  PermissionGrant grant;
};

// Fills in the compiled-in configuration around the embedded page. Fails only for a faulty
// build (a constant that does not parse).
core::Outcome<AppContext> build_app_context(AssetTable assets);

}  // namespace quorvella::shell
