// Reads arbitrary telemetry bytes the way the GPS command reads a file, a piece at a time, with pieces of
// sizes drawn from the input and lines kept whole only up to a small limit, so that long lines are read as
// they arrive; the answer must be the one srt_line_position gives line by line on the whole text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"
#include "location/gps_coordinates.h"
#include "location/srt_gps.h"
#include "location/srt_line_scanner.h"

namespace {

namespace location = quorvella::location;

void require(bool condition) {
  if (!condition) std::abort();
}

// The first line of the whole text that yields a position.
std::optional<location::GpsCoordinates> whole_text_position(std::string_view rest) {
  while (true) {
    const auto feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (auto position = location::srt_line_position(quorvella::core::utf8_lossy(line))) return position;
    if (feed == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(feed + 1);
  }
}

bool same(const std::optional<location::GpsCoordinates>& a,
          const std::optional<location::GpsCoordinates>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || location::position_json(*a) == location::position_json(*b);
}

}  // namespace

// The first byte sets the whole-line limit (0 to 255 bytes), the next eight the piece sizes (1 to 256
// bytes, from a small generator); the rest is the telemetry text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  const std::size_t whole_line_limit = data[0];
  std::uint64_t state = 0;
  for (std::size_t i = 1; i < 9; ++i) state = state << 8 | data[i];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 9), size - 9);

  location::LineScanner scanner(whole_line_limit);
  std::optional<location::GpsCoordinates> read;
  std::string_view rest = bytes;
  while (!rest.empty() && !read) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::size_t piece = (state >> 56) + 1;
    read = scanner.feed(rest.substr(0, piece));
    rest.remove_prefix(std::min(piece, rest.size()));
  }
  if (!read) read = scanner.finish();
  require(same(read, whole_text_position(bytes)));
  return 0;
}
