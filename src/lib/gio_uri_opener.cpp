/*
 * Builds a UriOpener on GIO's default-application launcher, returning the GError's message when a
 * launch fails.
 */
#include "lib/gio_uri_opener.h"

#include <gio/gio.h>

#include <memory>

namespace quorvella::host {
namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

UriOpener make_gio_uri_opener() {
  return [](const std::string& uri) -> std::optional<std::string> {
    GError* raw_error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw_error)) return std::nullopt;
    // The unique_ptr frees the GError on every return path.
    std::unique_ptr<GError, ErrorFree> error(raw_error);
    if (!error) return std::string("unknown error");
    return std::string(error->message);
  };
}

}  // namespace quorvella::host
