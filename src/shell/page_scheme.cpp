/*
 * Serves the compiled-in page through the app's URI scheme. serve_asset accepts only requests for
 * host localhost, resolves the path with its fallbacks, decompresses the file and answers 200 with
 * the file's content type and, for HTML, the state's security policy; every failure finishes the
 * request with a not-found error. register_page_scheme installs serve_asset on the state's web
 * context and marks the scheme secure and CORS-enabled.
 */
#include <libsoup/soup.h>

#include "shell/page_assets.h"
#include "shell/shell_state.h"

namespace quorvella::shell {
namespace {

void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

bool from_app_host(WebKitURISchemeRequest* request) {
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return false;
  const char* host = g_uri_get_host(uri);
  const bool ok = host != nullptr && g_strcmp0(host, "localhost") == 0;
  g_uri_unref(uri);
  return ok;
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  const auto& state = *static_cast<const ShellState*>(data);
  if (!from_app_host(request)) {
    finish_with_error(request, "Only the app's own page is served here.");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A null path is treated as empty, which resolves to "/index.html".
  const auto resolved = resolve_asset(state.context->assets, path != nullptr ? path : "");
  if (!resolved) {
    finish_with_error(request, "The embedded page has no index.html.");
    return;
  }
  if (!resolved->tried.empty()) {
    g_debug("asset %s not found, answering with %s", path, std::string(resolved->file->path).c_str());
  }
  auto plain = brotli_decompress(resolved->file->data);
  if (!plain) {
    finish_with_error(request, std::string(resolved->file->path) + ": " + plain.error());
    return;
  }

  const auto size = static_cast<gint64>(plain.value().size());
  // The size is read before the move; the text moves to the heap and the GBytes free function
  // deletes it once the stream lets go, so the body lives as long as WebKit reads it.
  auto* owned = new std::string(std::move(plain).value());
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);

  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  // Headers follow the file actually served: "/settings" answered by "/settings.html" goes out as
  // text/html with the policy.
  const auto headers_list = response_headers_for(resolved->file->path, state.security_policy);
  // Setting headers replaces the content type as well, so it is one of them.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers_list) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

// The crash reload and the sender check both use this origin-plus-slash prefix.
std::string app_page_prefix() { return std::string(app_origin) + "/"; }

void register_page_scheme(ShellState& state) {
  const std::string scheme(app_scheme);
  webkit_web_context_register_uri_scheme(state.web_context.get(), scheme.c_str(), serve_asset, &state,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(state.web_context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace quorvella::shell
