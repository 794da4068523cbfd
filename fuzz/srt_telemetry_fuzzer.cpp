// Feeds arbitrary bytes, line by line, to the SRT telemetry line reader and checks what the GPS command
// relies on: a position it answers is a usable one, and it comes only from a line that carries a GPS group
// or a latitude with a longitude.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "location/gps_coordinates.h"
#include "location/srt_gps.h"

namespace {

namespace location = quorvella::location;

void require(bool condition) {
  if (!condition) std::abort();
}

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

bool could_hold_a_position(std::string_view line) {
  if (line.find("GPS(") != std::string_view::npos || line.find("GPS (") != std::string_view::npos)
    return true;
  const std::string lowered = ascii_lower(line);
  return lowered.find("latitude") != std::string::npos &&
         (lowered.find("longitude") != std::string::npos || lowered.find("longtitude") != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (true) {
    const auto feed = rest.find('\n');
    const std::string_view line = rest.substr(0, feed);
    if (const auto position = location::srt_line_position(line)) {
      require(location::is_position(position->lat, position->lon));
      require(could_hold_a_position(line));
    }
    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }
  return 0;
}
