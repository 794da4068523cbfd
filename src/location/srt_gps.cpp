/*
 * Finds a GPS position in a telemetry text file beside a video clip. read_srt_gps tries each
 * candidate name, and candidate_position checks the file and streams it through a LineScanner. The
 * scanner applies srt_line_position to each line, trying the group form before the keyed form;
 * srt_keyed_number reads the keyed form's numbers. The first line that yields a position ends the
 * search.
 */
#include "location/srt_gps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "core/file_descriptor.h"
#include "core/text.h"
#include "location/decimal_number.h"
#include "location/srt_line_scanner.h"

namespace quorvella::location {

namespace {

using core::FileDescriptor;

std::string_view skip_leading_white_space(std::string_view text) {
  const std::string_view trimmed = core::trim_white_space(text);
  if (trimmed.empty()) return {};
  // Cuts at the offset of the trimmed view, so that view must point into text. An all-blank text
  // gives an empty view.
  return text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

std::optional<GpsCoordinates> group_form(std::string_view line) {
  auto start = line.find("GPS(");
  if (start == std::string_view::npos) start = line.find("GPS (");
  if (start == std::string_view::npos) return std::nullopt;
  const auto open = line.find('(', start);
  const auto close = line.find(')', open);
  if (close == std::string_view::npos) return std::nullopt;
  // Example: "GPS(114.1, 22.5, 30)" gives the items "114.1, 22.5, 30", read as longitude 114.1 and
  // latitude 22.5.
  std::string_view items = line.substr(open + 1, close - open - 1);

  std::vector<double> numbers;
  while (numbers.size() < 2) {
    const auto comma = items.find(',');
    // An item that doesn't read as a number is passed over, so the first two numeric items before
    // the closing parenthesis are used.
    if (auto number = read_decimal(core::trim_white_space(items.substr(0, comma))))
      numbers.push_back(*number);
    if (comma == std::string_view::npos) break;
    items.remove_prefix(comma + 1);
  }
  if (numbers.size() < 2) return std::nullopt;
  return usable_position(numbers[1], numbers[0]);
}

std::optional<GpsCoordinates> keyed_form(std::string_view line) {
  const auto lat = srt_keyed_number(line, "latitude");
  if (!lat) return std::nullopt;
  auto lon = srt_keyed_number(line, "longitude");
  if (!lon) lon = srt_keyed_number(line, "longtitude");
  if (!lon) return std::nullopt;
  return usable_position(*lat, *lon);
}

bool is_small_regular_file(const struct stat& info) {
  // At most 32 MiB; a file exactly at the limit still counts.
  return S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) <= srt_size_limit;
}

// The first position in the file, reading at most the size limit even if it grows meanwhile. Only a
// regular file is opened: a FIFO or a device under this name would block the read or never end.
std::optional<GpsCoordinates> candidate_position(const std::filesystem::path& candidate) {
  struct stat info {};
  if (::stat(candidate.c_str(), &info) != 0 || !is_small_regular_file(info)) return std::nullopt;
  // Non-blocking, so that a file swapped for a FIFO after the look-up can't stall the open.
  const FileDescriptor file(::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return std::nullopt;
  // Checked again on the opened descriptor, since the file under the name may have changed after
  // stat.
  if (::fstat(file.get(), &info) != 0 || !is_small_regular_file(info)) return std::nullopt;

  constexpr std::size_t piece_size = std::size_t{64} * 1024;
  std::vector<char> piece(piece_size);
  LineScanner scanner;
  std::uintmax_t total = 0;
  while (total < srt_size_limit) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uintmax_t>(piece_size, srt_size_limit - total));
    const ssize_t count = ::read(file.get(), piece.data(), wanted);
    // An interrupted read is retried. Any other error drops the file, even when lines have already
    // been scanned.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    total += static_cast<std::uintmax_t>(count);
    if (auto position = scanner.feed(std::string_view(piece.data(), static_cast<std::size_t>(count))))
      return position;
  }
  return scanner.finish();
}

}  // namespace

std::optional<double> srt_keyed_number(std::string_view line, std::string_view key) {
  // A lower-cased copy keeps every byte's position, so the offset found in it indexes the original
  // line. Only the key's first occurrence is tried.
  std::string lowered(line);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const auto found = lowered.find(key);
  if (found == std::string::npos) return std::nullopt;
  std::string_view rest = skip_leading_white_space(line.substr(found + key.size()));
  if (rest.empty() || rest.front() != ':') return std::nullopt;
  rest = skip_leading_white_space(rest.substr(1));
  // Example: "Latitude : 22.5N" leaves "22.5N", whose run "22.5" reads as 22.5. A missing colon
  // after the first occurrence gives none.
  const auto run_end = rest.find_first_not_of("0123456789+-.");
  return read_decimal(rest.substr(0, run_end));
}

std::optional<GpsCoordinates> srt_line_position(std::string_view line) {
  if (auto position = group_form(line)) return position;
  return keyed_form(line);
}

std::optional<GpsCoordinates> srt_text_position(std::string_view bytes) {
  LineScanner scanner;
  if (auto position = scanner.feed(bytes)) return position;
  return scanner.finish();
}

std::vector<std::filesystem::path> srt_candidates(const std::filesystem::path& clip) {
  std::filesystem::path upper = clip;
  std::filesystem::path lower = clip;
  upper.replace_extension("SRT");
  lower.replace_extension("srt");
  // Example: "clips/a.MP4" gives "clips/a.SRT" and then "clips/a.srt".
  return {upper, lower};
}

std::optional<GpsCoordinates> read_srt_gps(const std::filesystem::path& clip) {
  for (const auto& candidate : srt_candidates(clip)) {
    // A candidate that is missing or yields no position falls through to the next.
    if (auto position = candidate_position(candidate)) return position;
  }
  return std::nullopt;
}

}  // namespace quorvella::location
