#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "location/gps_coordinates.h"

namespace quorvella::location {

class LongLineReader;

// Finds the first line yielding a position in bytes that arrive piece by piece, with the answer of
// srt_line_position on each line read as UTF-8 (invalid bytes replaced). Lines end at a line feed, a
// carriage return before it dropped. A line is kept whole up to `whole_line_limit` bytes; a longer one is
// read as it arrives, keeping only what its answer depends on, so that one huge line costs no more
// memory than a few pieces.
class LineScanner {
 public:
  static constexpr std::size_t default_whole_line_limit = std::size_t{64} * 1024;

  explicit LineScanner(std::size_t whole_line_limit = default_whole_line_limit);
  ~LineScanner();
  LineScanner(const LineScanner&) = delete;
  LineScanner& operator=(const LineScanner&) = delete;

  std::optional<GpsCoordinates> feed(std::string_view bytes);

  // The last line, which has no line feed.
  std::optional<GpsCoordinates> finish();

 private:
  void append(std::string_view bytes);
  std::optional<GpsCoordinates> end_line(bool line_feed);

  std::size_t whole_line_limit_;
  std::string line_;
  std::unique_ptr<LongLineReader> long_line_;
};

}  // namespace quorvella::location
