/*
 * Tests the page assets served from embedded data. The lookup tests use a small hand-made table.
 * In them resolve_asset drops a query or fragment and tries the exact path, then path plus
 * ".html", then path plus "/index.html", and falls back to "/index.html", noting the candidates
 * that missed. Content types and response headers are checked per path. The fixture tests compare
 * every file of the fixture page folder with its stored, Brotli-compressed record.
 */
#include "shell/page_assets.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quorvella::shell::generated {
// The fixture page's stored table; the EmbeddedPage tests check it against the fixture folder on
// disk.
std::span<const EmbeddedFile> fixture_page_assets();
}

namespace quorvella::shell {
namespace {

// Views a string literal as bytes; literals have static storage, so the records' pointers stay
// valid.
const std::uint8_t* bytes(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

// Paths only matter for lookup; the data is a marker of which record answered.
const std::array<EmbeddedFile, 5> lookup_files{{
    {"/assets/tabler-icons-DYHjtlzS.woff2", {bytes("font"), 4}},
    {"/docs.html", {bytes("docs"), 4}},
    {"/guide/index.html", {bytes("guide"), 5}},
    {"/index.html", {bytes("index"), 5}},
    {"/quorvella.svg", {bytes("mark"), 4}},
}};

// Turns a failed resolution into "(none)", so hits and misses compare as plain strings.
std::string answered(const AssetTable& table, std::string_view request) {
  const auto resolved = resolve_asset(table, request);
  if (!resolved) return "(none)";
  return std::string(resolved->file->path);
}

TEST(AssetLookup, FindsTheRecordForEachRequestPath) {
  const AssetTable table(lookup_files);
  struct Case {
    std::string_view request;
    std::string_view expected;
  };
  // Traces: "/docs" misses, then "/docs.html" hits; "/guide" misses twice before
  // "/guide/index.html". Matching is case-sensitive, so "/QUORVELLA.SVG" falls through to the
  // index. A query is dropped even after "/index.html".
  const Case cases[] = {
      {"/quorvella.svg", "/quorvella.svg"},
      {"/assets/tabler-icons-DYHjtlzS.woff2?v3.49.0", "/assets/tabler-icons-DYHjtlzS.woff2"},
      {"/assets/tabler-icons-DYHjtlzS.woff2?", "/assets/tabler-icons-DYHjtlzS.woff2"},
      {"/quorvella.svg#mark", "/quorvella.svg"},
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/docs", "/docs.html"},
      {"/guide", "/guide/index.html"},
      {"/no/such/file.js", "/index.html"},
      {"/QUORVELLA.SVG", "/index.html"},
      {"/index.html?x=1", "/index.html"},
  };
  for (const auto& [request, expected] : cases) {
    EXPECT_EQ(answered(table, request), expected) << request;
  }
}

TEST(AssetLookup, NotesTheFallbacksTaken) {
  const AssetTable table(lookup_files);
  const auto resolved = resolve_asset(table, "/missing");
  ASSERT_TRUE(resolved);
  // The list holds every candidate that missed, the request itself first, and stops before the
  // index fallback.
  EXPECT_EQ(resolved->tried, (std::vector<std::string>{"/missing", "/missing.html", "/missing/index.html"}));
  // A direct hit notes no fallback.
  EXPECT_TRUE(resolve_asset(table, "/quorvella.svg")->tried.empty());
}

// The index document is the last resort. Without it "/" and unknown paths fail, an exact match
// still works and an empty table fails everything.
TEST(AssetLookup, FailsOnlyWithoutAnIndexDocument) {
  const std::array<EmbeddedFile, 1> files{{{"/quorvella.svg", {bytes("mark"), 4}}}};
  const AssetTable table(files);
  EXPECT_EQ(answered(table, "/quorvella.svg"), "/quorvella.svg");
  EXPECT_FALSE(resolve_asset(table, "/"));
  EXPECT_FALSE(resolve_asset(table, "/other"));
  EXPECT_FALSE(resolve_asset(AssetTable(), "/"));
}

// The type follows the extension regardless of case. A path with none, or one not listed, gets
// application/octet-stream. "/assets.d/noextension" checks that a dot in a folder name is not
// taken as the extension.
TEST(ContentTypes, FollowTheExtension) {
  struct Case {
    std::string_view path;
    std::string_view type;
  };
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-B3TRTXvx.js", "text/javascript; charset=utf-8"},
      {"/assets/index-EyNLuxB6.css", "text/css; charset=utf-8"},
      {"/quorvella.svg", "image/svg+xml"},
      {"/assets/a.woff2", "font/woff2"},
      {"/assets/a.woff", "font/woff"},
      {"/assets/a.ttf", "font/ttf"},
      {"/assets/A.TTF", "font/ttf"},
      {"/vite.png", "image/png"},
      {"/assets.d/noextension", "application/octet-stream"},
      {"/data.bin", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

// Only the HTML document carries the Content-Security-Policy; other files get Content-Type alone.
TEST(ResponseHeaders, CarryThePolicyOnTheDocumentOnly) {
  const std::string policy = "default-src 'self'";
  using Headers = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(response_headers_for("/index.html", policy),
            (Headers{{"Content-Type", "text/html; charset=utf-8"}, {"Content-Security-Policy", policy}}));
  for (const char* path : {"/assets/index.js", "/assets/index.css", "/quorvella.svg", "/assets/a.woff2"}) {
    const auto headers = response_headers_for(path, policy);
    ASSERT_EQ(headers.size(), 1u) << path;
    EXPECT_EQ(headers.front().first, "Content-Type");
  }
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedPage, EveryFileComesBackAsBuiltAndIsStoredCompressed) {
  const std::filesystem::path folder =
      std::filesystem::path(QUORVELLA_SOURCE_DIR) / "tests/shell/fixture-page";
  const AssetTable table(generated::fixture_page_assets());
  std::size_t on_disk = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    ++on_disk;
    // Records are keyed by "/" plus the path relative to the folder, with forward slashes.
    const std::string path = "/" + entry.path().lexically_relative(folder).generic_string();
    const EmbeddedFile* file = table.find(path);
    ASSERT_NE(file, nullptr) << path;
    const std::string plain = read_file(entry.path());
    // The stored bytes must differ from the file's, showing the record is not kept raw.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(file->data.data()), file->data.size()), plain)
        << path;
    auto decoded = brotli_decompress(file->data);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded.value(), plain) << path;
  }
  // Equal counts show the table holds no record beyond the files on disk.
  EXPECT_EQ(table.files().size(), on_disk);
  // Query stripping also holds for the generated table.
  EXPECT_EQ(answered(table, "/assets/font-ABCDEFGH.woff2?v1"), "/assets/font-ABCDEFGH.woff2");
}

// Three damaged forms must each give an error: the first half of the stream, every byte flipped by
// a fixed mask, and the whole stream with one extra byte after its end.
TEST(EmbeddedPage, DamagedDataIsReportedNotServed) {
  const AssetTable table(generated::fixture_page_assets());
  const EmbeddedFile* index = table.find("/index.html");
  ASSERT_NE(index, nullptr);
  const auto truncated = brotli_decompress(index->data.first(index->data.size() / 2));
  EXPECT_FALSE(truncated);
  std::vector<std::uint8_t> garbage(index->data.begin(), index->data.end());
  for (auto& byte : garbage) byte = static_cast<std::uint8_t>(byte ^ 0x5a);
  EXPECT_FALSE(brotli_decompress(garbage));
  std::vector<std::uint8_t> trailing(index->data.begin(), index->data.end());
  trailing.push_back(0);
  EXPECT_FALSE(brotli_decompress(trailing));
}

}  // namespace
}  // namespace quorvella::shell
