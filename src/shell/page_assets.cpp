/*
 * Maps a request path to one of the compiled-in files and turns that file into a response body and
 * headers. resolve_asset strips query and fragment, then tries a few candidate paths through
 * AssetTable::find's binary search. content_type_for and response_headers_for derive the headers
 * from the served file's extension, and brotli_decompress expands the stored bytes. The functions
 * share no state, and find depends on the table being sorted by path.
 */
#include "shell/page_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace quorvella::shell {

// lower_bound returns the first file whose path is not less than the key, so an exact match can
// only be there; this is why the files must be sorted by path.
const EmbeddedFile* AssetTable::find(std::string_view path) const {
  const auto it =
      std::lower_bound(files_.begin(), files_.end(), path,
                       [](const EmbeddedFile& file, std::string_view key) { return file.path < key; });
  if (it == files_.end() || it->path != path) return nullptr;
  return &*it;
}

std::string_view strip_query(std::string_view path) {
  const auto end = path.find_first_of("?#");
  return end == std::string_view::npos ? path : path.substr(0, end);
}

std::optional<ResolvedAsset> resolve_asset(const AssetTable& table, std::string_view request_path) {
  // Example: "/settings?tab=2" becomes "settings", so the lookups are "/settings",
  // "/settings.html", "/settings/index.html" and last "/index.html", each miss being added to
  // tried; a bare "/" becomes "index.html" and is found at the first try.
  std::string_view path = strip_query(request_path);
  if (path.starts_with('/')) path.remove_prefix(1);
  const std::string name = path.empty() ? std::string("index.html") : std::string(path);

  ResolvedAsset resolved;
  for (const std::string& candidate :
       {"/" + name, "/" + name + ".html", "/" + name + "/index.html", std::string("/index.html")}) {
    if (const EmbeddedFile* file = table.find(candidate)) {
      resolved.file = file;
      return resolved;
    }
    resolved.tried.push_back(candidate);
  }
  return std::nullopt;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  // The extension is taken from the last path segment only, so "/v1.2/readme" has none and gets
  // the octet-stream default rather than ".2/readme".
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension(name.substr(dot));
    // ASCII-only lowercasing, so "Logo.PNG" matches ".png"; the table is then scanned in order.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    for (const auto& [known, type] : types) {
      if (extension == known) return type;
    }
  }
  return "application/octet-stream";
}

std::vector<std::pair<std::string, std::string>> response_headers_for(std::string_view path,
                                                                      std::string_view security_policy) {
  const std::string_view type = content_type_for(path);
  std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", std::string(type)}};
  // Only answers whose type starts with text/html carry the policy header.
  if (type.starts_with("text/html"))
    headers.emplace_back("Content-Security-Policy", std::string(security_policy));
  return headers;
}

core::Outcome<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
  // The unique_ptr destroys the decoder on every return path.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return core::Failure{"Brotli decoder could not be created"};

  std::string plain;
  // Output comes in 64 KiB slices: each pass reuses the same buffer and appends what the decoder
  // wrote, until it reports an end.
  std::array<std::uint8_t, 64 * 1024> buffer{};
  const std::uint8_t* next_in = compressed.data();
  std::size_t available_in = compressed.size();
  while (true) {
    std::uint8_t* next_out = buffer.data();
    std::size_t available_out = buffer.size();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                                     &available_out, &next_out, nullptr);
    plain.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    // All input is handed over at once, so success with input left over, or a request for more
    // input, means the data is not one whole Brotli stream.
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return core::Failure{"Brotli data has trailing bytes"};
        return plain;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return core::Failure{"Brotli data is truncated"};
      case BROTLI_DECODER_RESULT_ERROR:
        return core::Failure{std::string("Brotli data is corrupt: ") +
                             BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get()))};
    }
  }
}

}  // namespace quorvella::shell
