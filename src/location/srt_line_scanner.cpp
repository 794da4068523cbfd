#include "location/srt_line_scanner.h"

#include <array>
#include <cstdint>
#include <vector>

#include "core/text.h"
#include "location/decimal_number.h"
#include "location/srt_gps.h"

namespace quorvella::location {

namespace {

bool is_number_run_character(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// One character of well-formed UTF-8 text.
struct Character {
  std::string_view bytes;
  bool white = false;
  // The character itself when it is ASCII, else a byte no ASCII word holds.
  char ascii() const { return bytes.size() == 1 ? bytes.front() : '\x80'; }
};

// The first occurrence of an ASCII word in text handed over a character at a time (Knuth-Morris-Pratt).
class WordSearch {
 public:
  WordSearch(std::string_view word, bool ignore_case) : word_(word), ignore_case_(ignore_case) {
    border_.assign(word.size() + 1, 0);
    for (std::size_t i = 1, k = 0; i < word.size(); ++i) {
      while (k > 0 && word[i] != word[k]) k = border_[k];
      if (word[i] == word[k]) ++k;
      border_[i + 1] = k;
    }
  }

  // True once the word has been seen, from the character that ends it on.
  bool push(char c) {
    if (matched_ == word_.size()) return true;
    if (ignore_case_) c = ascii_lower(c);
    while (matched_ > 0 && word_[matched_] != c) matched_ = border_[matched_];
    if (word_[matched_] == c) ++matched_;
    return matched_ == word_.size();
  }

  // Nothing of the word matched yet: only its first letter changes that.
  bool idle() const { return matched_ == 0; }
  bool starts(char c) const { return (ignore_case_ ? ascii_lower(c) : c) == word_.front(); }

 private:
  std::string_view word_;
  bool ignore_case_;
  std::vector<std::size_t> border_;
  std::size_t matched_ = 0;
};

// One comma-separated item of a GPS group: a number with white space around it, or nothing usable.
class GroupItem {
 public:
  void push(const Character& c) {
    switch (part_) {
      case Part::leading:
        if (c.white) return;
        part_ = Part::number;
        [[fallthrough]];
      case Part::number:
        if (c.white) {
          part_ = Part::trailing;
          return;
        }
        for (char byte : c.bytes) number_.push(byte);
        return;
      case Part::trailing:
        if (!c.white) part_ = Part::other;
        return;
      case Part::other:
        return;
    }
  }

  std::optional<double> value() const {
    if (part_ == Part::leading || part_ == Part::other) return std::nullopt;
    return number_.value();
  }

 private:
  enum class Part { leading, number, trailing, other };
  Part part_ = Part::leading;
  DecimalReader number_;
};

// "GPS(lon, lat, ...)" from the first occurrence of its opening: the first two items that read as numbers
// before the first ")".
class GroupReader {
 public:
  explicit GroupReader(std::string_view opening) : opening_(opening, false) {}

  void push(const Character& c) {
    switch (part_) {
      case Part::opening:
        if (opening_.push(c.ascii())) part_ = Part::items;
        return;
      case Part::items:
        if (c.bytes == ")" || c.bytes == ",") {
          if (const auto number = item_.value()) numbers_[count_++] = *number;
          item_ = {};
          if (c.bytes == ")") {
            part_ = Part::closed;
          } else if (count_ == numbers_.size()) {
            part_ = Part::close;
          }
          return;
        }
        item_.push(c);
        return;
      case Part::close:
        if (c.bytes == ")") part_ = Part::closed;
        return;
      case Part::closed:
        return;
    }
  }

  bool opened() const { return part_ != Part::opening; }
  bool searching() const { return part_ == Part::opening && opening_.idle(); }
  bool starts(char c) const { return opening_.starts(c); }
  bool settled() const { return part_ == Part::closed; }

  std::optional<GpsCoordinates> position() const {
    if (part_ != Part::closed || count_ < numbers_.size()) return std::nullopt;
    return usable_position(numbers_[1], numbers_[0]);
  }

 private:
  enum class Part { opening, items, close, closed };
  Part part_ = Part::opening;
  WordSearch opening_;
  GroupItem item_;
  std::array<double, 2> numbers_{};
  std::size_t count_ = 0;
};

// "key: number" at the first case-insensitive occurrence of the key, as srt_keyed_number reads it.
class KeyedNumberReader {
 public:
  explicit KeyedNumberReader(std::string_view key) : key_(key, true) {}

  void push(const Character& c) {
    switch (part_) {
      case Part::key:
        if (key_.push(c.ascii())) part_ = Part::colon;
        return;
      case Part::colon:
        if (!c.white) part_ = c.bytes == ":" ? Part::run_start : Part::none;
        return;
      case Part::run_start:
        if (c.white) return;
        part_ = Part::run;
        [[fallthrough]];
      case Part::run:
        if (c.bytes.size() == 1 && is_number_run_character(c.bytes.front())) {
          number_.push(c.bytes.front());
        } else {
          part_ = Part::read;
        }
        return;
      case Part::read:
      case Part::none:
        return;
    }
  }

  bool searching() const { return part_ == Part::key && key_.idle(); }
  bool starts(char c) const { return key_.starts(c); }
  bool settled() const { return part_ == Part::read || part_ == Part::none; }

  std::optional<double> value() const {
    if (part_ != Part::run && part_ != Part::read) return std::nullopt;
    return number_.value();
  }

 private:
  enum class Part { key, colon, run_start, run, read, none };
  Part part_ = Part::key;
  WordSearch key_;
  DecimalReader number_;
};

std::size_t character_length(char lead) {
  const auto byte = static_cast<std::uint8_t>(lead);
  if (byte < 0x80) return 1;
  if (byte < 0xE0) return 2;
  if (byte < 0xF0) return 3;
  return 4;
}

// How many bytes at the end of a piece to keep for the next one: a carriage return that may come just
// before the line feed, or a character that may be cut. Any other split gives the same text when the
// pieces are made UTF-8 one by one as when the whole line is: a sequence never runs across a byte that
// starts one.
std::size_t held_back(std::string_view bytes) {
  if (bytes.ends_with('\r')) return 1;
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    if (static_cast<std::uint8_t>(bytes[bytes.size() - back]) >= 0xC0) return back;
  }
  return 0;
}

}  // namespace

// A line too long to keep whole, read as it arrives.
class LongLineReader {
 public:
  void push(std::string_view bytes) {
    if (!cut_.empty()) {
      cut_.append(bytes);
      bytes = cut_;
    }
    const std::size_t keep = held_back(bytes);
    read(bytes.substr(0, bytes.size() - keep));
    cut_ = std::string(bytes.substr(bytes.size() - keep));
  }

  std::optional<GpsCoordinates> finish(bool line_feed) {
    std::string_view rest = cut_;
    if (line_feed && rest.ends_with('\r')) rest.remove_suffix(1);
    read(rest);
    const GroupReader& group = group_.opened() ? group_ : spaced_group_;
    if (auto position = group.position()) return position;
    const auto lat = latitude_.value();
    if (!lat) return std::nullopt;
    auto lon = longitude_.value();
    if (!lon) lon = longtitude_.value();
    if (!lon) return std::nullopt;
    return usable_position(*lat, *lon);
  }

 private:
  void read(std::string_view bytes) {
    if (settled()) return;
    const std::string text = core::utf8_lossy(bytes);
    for (std::size_t at = 0; at < text.size();) {
      if (searching()) {
        // Text that starts none of the words changes nothing: pass over it quickly.
        while (at < text.size() && !starts_a_word(text[at])) ++at;
        if (at == text.size()) break;
      }
      const std::string_view bytes_of_character(text.data() + at, character_length(text[at]));
      const Character c{bytes_of_character, is_white(bytes_of_character)};
      group_.push(c);
      spaced_group_.push(c);
      latitude_.push(c);
      longitude_.push(c);
      longtitude_.push(c);
      at += bytes_of_character.size();
    }
  }

  static bool is_white(std::string_view character) {
    if (character.size() > 1) return core::is_white_space_character(character);
    const char c = character.front();
    return c == ' ' || (c >= '\t' && c <= '\r');
  }

  bool searching() const {
    return group_.searching() && spaced_group_.searching() && latitude_.searching() &&
           longitude_.searching() && longtitude_.searching();
  }

  bool starts_a_word(char c) const {
    return group_.starts(c) || spaced_group_.starts(c) || latitude_.starts(c) || longitude_.starts(c) ||
           longtitude_.starts(c);
  }

  // Nothing more can change the answer once the group is closed and every key read or refused.
  bool settled() const {
    return group_.settled() && latitude_.settled() && longitude_.settled() && longtitude_.settled();
  }

  std::string cut_;
  GroupReader group_{"GPS("};
  GroupReader spaced_group_{"GPS ("};
  KeyedNumberReader latitude_{"latitude"};
  KeyedNumberReader longitude_{"longitude"};
  KeyedNumberReader longtitude_{"longtitude"};
};

LineScanner::LineScanner(std::size_t whole_line_limit) : whole_line_limit_(whole_line_limit) {}

LineScanner::~LineScanner() = default;

std::optional<GpsCoordinates> LineScanner::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto feed = bytes.find('\n');
    append(bytes.substr(0, feed));
    if (feed == std::string_view::npos) return std::nullopt;
    bytes.remove_prefix(feed + 1);
    if (auto position = end_line(true)) return position;
  }
  return std::nullopt;
}

std::optional<GpsCoordinates> LineScanner::finish() { return end_line(false); }

void LineScanner::append(std::string_view bytes) {
  if (!long_line_ && line_.size() + bytes.size() <= whole_line_limit_) {
    line_.append(bytes);
    return;
  }
  if (!long_line_) {
    long_line_ = std::make_unique<LongLineReader>();
    long_line_->push(line_);
    line_.clear();
  }
  long_line_->push(bytes);
}

std::optional<GpsCoordinates> LineScanner::end_line(bool line_feed) {
  if (long_line_) {
    auto position = long_line_->finish(line_feed);
    long_line_.reset();
    return position;
  }
  std::string_view line = line_;
  if (line_feed && line.ends_with('\r')) line.remove_suffix(1);
  auto position = srt_line_position(core::utf8_lossy(line));
  line_.clear();
  return position;
}

}  // namespace quorvella::location
