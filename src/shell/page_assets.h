#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/outcome.h"
#include "shell/embedded_file.h"

namespace quorvella::shell {

// The built page, compiled in: Brotli-compressed files sorted by path ("/index.html", ...).
class AssetTable {
 public:
  AssetTable() = default;
  // The files must be sorted by path, as the build-time generator writes them.
  explicit AssetTable(std::span<const EmbeddedFile> files) : files_(files) {}

  const EmbeddedFile* find(std::string_view path) const;
  std::span<const EmbeddedFile> files() const { return files_; }

 private:
  std::span<const EmbeddedFile> files_;
};

// The path part of a request address below the origin, without query or fragment:
// "/assets/a.woff2?v3" -> "/assets/a.woff2".
std::string_view strip_query(std::string_view path);

// Which record answers a request, and which fallbacks were taken to get there.
struct ResolvedAsset {
  const EmbeddedFile* file = nullptr;
  std::vector<std::string> tried;  // the paths looked up in vain before the answer
};

// Finds the asset for a request path: the path itself, then with ".html", then with
// "/index.html", then "index.html"; an empty path means "index.html". None only when the
// table holds no "/index.html".
std::optional<ResolvedAsset> resolve_asset(const AssetTable& table, std::string_view request_path);

// The content type sent for a file, from its extension.
std::string_view content_type_for(std::string_view path);

// The response headers of a served asset: its content type, and the security policy when the
// answer is a document.
std::vector<std::pair<std::string, std::string>> response_headers_for(std::string_view path,
                                                                      std::string_view security_policy);

core::Outcome<std::string> brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace quorvella::shell
