/*
 * Builds the shell's fixed start-up context: identity, the single main window, the content
 * security policy, the commands the page may call, the development address, folders, icons,
 * bundled tools and package details. build_app_context gathers these, parses the identity's
 * version and checks the embedded default icon, failing on a bad version, address or icon.
 * SecurityPolicy and PermissionGrant supply the policy header text and the check each page call
 * goes through.
 */
#include "shell/app_context.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <tuple>

#include "shell/app_icons.h"

namespace quorvella::shell {
namespace {

// Checked as a URI in build_app_context before it is stored.
constexpr std::string_view dev_server_url = "http://localhost:1420";

// The version comes from a build-time macro and must parse as major.minor.patch, or
// build_app_context fails.
Identity identity() {
  return {"Quorvella", QUORVELLA_VERSION, "com.vintrek.quorvella",
          "Quorvella: AI-generated stock footage metadata"};
}

// The title is the identity's product name; the minimum size keeps the window from shrinking below
// 960 by 640.
WindowConfig main_window(const Identity& id) {
  WindowConfig window;
  window.label = "main";
  window.page = "index.html";
  window.title = id.product_name;
  window.width = 1200;
  window.height = 780;
  window.min_width = 960;
  window.min_height = 640;
  window.background = {15, 16, 18, 255};
  return window;
}

SecurityPolicy security_policy() {
  // The page reaches the host only through script-message handlers, which need no network
  // source, so connect-src allows nothing at all.
  SecurityPolicy policy{{
      {"base-uri", "'none'"},
      {"connect-src", "'none'"},
      {"default-src", "'self'"},
      {"font-src", "'self' data:"},
      {"form-action", "'none'"},
      {"frame-src", "'none'"},
      {"img-src", "'self' data: blob:"},
      {"object-src", "'none'"},
      {"script-src", "'self'"},
      {"style-src", "'self' 'unsafe-inline'"},
  }};
  // Sorting puts the directives in name order, whatever order the list above uses.
  std::sort(policy.directives.begin(), policy.directives.end());
  return policy;
}

// The shell services the page may call, by facility and command; anything else is refused.
PermissionGrant permission_grant(std::string_view window) {
  // Each pair becomes one entry tied to the given window and app_origin, so a call from any other
  // window or origin matches nothing.
  static constexpr std::pair<std::string_view, std::string_view> granted[] = {
      {"dialog", "message"},        {"dialog", "open"},
      {"dialog", "save"},           {"event", "listen"},
      {"event", "unlisten"},        {"fs", "write_file"},
      {"fs", "write_text_file"},    {"window", "internal_toggle_maximize"},
      {"window", "start_dragging"},
  };
  std::vector<PermissionEntry> entries;
  for (const auto& [facility, command] : granted) {
    entries.push_back(
        {std::string(facility), std::string(command), std::string(window), std::string(app_origin)});
  }
  // Ordered by facility, then command; allows scans every entry, so lookups do not rely on this
  // order.
  std::sort(entries.begin(), entries.end(), [](const PermissionEntry& a, const PermissionEntry& b) {
    return std::tie(a.facility, a.command) < std::tie(b.facility, b.command);
  });
  return PermissionGrant(std::move(entries));
}

// The raw RGBA 16x16 image; an empty span when it is absent, which build_app_context rejects.
std::span<const std::uint8_t> default_window_icon() {
  for (const EmbeddedFile& file : generated::app_icons()) {
    if (file.path == "/16x16.rgba") return file.data;
  }
  return {};
}

std::vector<EmbeddedFile> window_icon_images() {
  std::vector<EmbeddedFile> images;
  // Images come in this list's order, not the table's; a path that is not found is simply left
  // out.
  for (const std::string_view name : {"/32x32.png", "/128x128.png", "/128x128@2x.png"}) {
    for (const EmbeddedFile& file : generated::app_icons()) {
      if (file.path == name) images.push_back(file);
    }
  }
  return images;
}

}  // namespace

core::Outcome<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  std::string_view rest = text;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto end = i < 2 ? rest.find('.') : rest.size();
    if (end == std::string_view::npos) return core::Failure{"invalid version: " + std::string(text)};
    const std::string_view digits = rest.substr(0, end);
    const bool leading_zero = digits.size() > 1 && digits.front() == '0';
    const auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), *parts[i]);
    if (digits.empty() || leading_zero || error != std::errc() || ptr != digits.data() + digits.size()) {
      return core::Failure{"invalid version: " + std::string(text)};
    }
    // After the last part, end + 1 is past the end, so min keeps remove_prefix in range.
    rest.remove_prefix(std::min(rest.size(), end + 1));
  }
  return version;
}

// For example, directives ("a","x") and ("b","y") give "a x; b y".
std::string SecurityPolicy::header_text() const {
  std::string text;
  for (const auto& [directive, sources] : directives) {
    if (!text.empty()) text += "; ";
    text += directive + " " + sources;
  }
  return text;
}

// All four fields must match exactly, case included.
bool PermissionGrant::allows(std::string_view window, std::string_view origin, std::string_view facility,
                             std::string_view command) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const PermissionEntry& entry) {
    return entry.window == window && entry.origin == origin && entry.facility == facility &&
           entry.command == command;
  });
}

core::Outcome<AppContext> build_app_context(AssetTable assets) {
  AppContext context;
  context.config.identity = identity();
  context.config.windows = {main_window(context.config.identity)};
  context.config.security_policy = security_policy();
  // The check runs on each build, so a malformed constant fails start-up rather than a later load.
  if (!g_uri_is_valid(std::string(dev_server_url).c_str(), G_URI_FLAGS_NONE, nullptr)) {
    return core::Failure{"invalid development server address"};
  }
  context.config.dev_server_url = dev_server_url;
  context.config.page_folder = "../dist";
  context.config.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                          "icons/icon.ico"};
  context.config.external_tools = {"binaries/ffmpeg", "binaries/ffprobe", "binaries/exiftool"};

  auto version = parse_semantic_version(context.config.identity.version);
  if (!version) return version.failure();
  context.package = {context.config.identity.product_name, version.value(), "Vintrek",
                     context.config.identity.description, "clipvane"};
  // Permissions go only to the first window's label; the main window is the only one configured.
  context.grant = permission_grant(context.config.windows.front().label);

  context.assets = assets;
  context.default_icon.rgba = default_window_icon();
  // The icon must be a square of WindowIcon::size pixels at four bytes each; a missing file gives
  // an empty span and fails here.
  if (context.default_icon.rgba.size() != WindowIcon::size * WindowIcon::size * 4) {
    return core::Failure{"the default window icon is missing"};
  }
  context.icon_images = window_icon_images();
  return context;
}

}  // namespace quorvella::shell
