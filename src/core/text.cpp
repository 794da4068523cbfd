/*
 * Handles UTF-8 text: it validates sequences by lead-byte rules, decodes code points, trims
 * Unicode white space, replaces ill-formed bytes with U+FFFD, and clips long text to a character
 * count. valid_sequence_length is the shared validator that trim_white_space and utf8_lossy both
 * step through text with. decode assumes it is given a sequence that was already accepted. The
 * readable_ clippers count characters by non-continuation bytes and do no validation.
 */
#include "core/text.h"

#include <cstdint>

namespace quorvella::core {
namespace {

// Takes an already decoded code point, so every caller decodes before testing.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Range the second byte of a sequence must fall in, for each lead byte; the later bytes are 80..BF.
struct LeadRule {
  // A zero length makes valid_sequence_length reject the byte at once.
  int length = 0;  // 0: not a lead byte
  std::uint8_t second_low = 0x80;
  std::uint8_t second_high = 0xBF;
};

// C0, C1 and F5..FF get no rule because they could only start overlong or out-of-range sequences.
// The narrowed second-byte ranges for E0, F0, ED and F4 exclude overlong forms, surrogates (ED
// A0..BF) and code points above 10FFFF.
LeadRule lead_rule(std::uint8_t lead) {
  if (lead < 0x80) return {1};
  if (lead >= 0xC2 && lead <= 0xDF) return {2};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {4};
  return {};
}

// Length of the well-formed sequence at `offset`, or 0 with `maximal_subpart` set to the bytes to replace.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t offset, std::size_t& maximal_subpart) {
  const auto lead = static_cast<std::uint8_t>(bytes[offset]);
  const LeadRule rule = lead_rule(lead);
  // Starts at 1, so a bad lead or a bad second byte replaces only the lead. Each accepted
  // continuation grows it: E2 82 followed by 41 gives 2, and the 41 is then read as a fresh
  // character.
  maximal_subpart = 1;
  if (rule.length == 0) return 0;
  for (int index = 1; index < rule.length; ++index) {
    const std::size_t at = offset + static_cast<std::size_t>(index);
    // Input that ends mid-sequence also fails, with maximal_subpart covering the continuation
    // bytes seen so far.
    if (at >= bytes.size()) return 0;
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    const std::uint8_t low = index == 1 ? rule.second_low : 0x80;
    const std::uint8_t high = index == 1 ? rule.second_high : 0xBF;
    if (byte < low || byte > high) return 0;
    maximal_subpart = static_cast<std::size_t>(index) + 1;
  }
  return static_cast<std::size_t>(rule.length);
}

char32_t decode(std::string_view sequence) {
  const auto lead = static_cast<std::uint8_t>(sequence[0]);
  if (sequence.size() == 1) return lead;
  // Shifting 0xFF right by length+1 keeps the lead's payload bits (0x1F, 0x0F, 0x07 for lengths 2,
  // 3, 4). For example, E2 80 83 gives 0x2, then 0x80, then 0x2003.
  char32_t code = lead & (0xFFu >> (sequence.size() + 1));
  for (std::size_t index = 1; index < sequence.size(); ++index) {
    code = (code << 6) | (static_cast<std::uint8_t>(sequence[index]) & 0x3Fu);
  }
  return code;
}

}  // namespace

bool is_white_space_character(std::string_view character) {
  // Does not validate, so the caller must pass exactly one well-formed character.
  return !character.empty() && is_white_space(decode(character));
}

std::string_view trim_white_space(std::string_view text) {
  // Leading: decode forward while each character is white space.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t subpart = 0;
    const std::size_t length = valid_sequence_length(text, start, subpart);
    // Stops at the first ill-formed byte as well as at the first non-white character, so invalid
    // bytes are never trimmed away.
    if (length == 0 || !is_white_space(decode(text.substr(start, length)))) break;
    start += length;
  }
  text.remove_prefix(start);
  // Trailing: find the start of the last character (at most 4 bytes back) and test it.
  while (!text.empty()) {
    std::size_t begin = text.size() - 1;
    // Walks back over at most three continuation bytes to find a candidate lead, since no sequence
    // is longer than four bytes.
    while (begin > 0 && text.size() - begin < 4 && (static_cast<std::uint8_t>(text[begin]) & 0xC0) == 0x80) {
      --begin;
    }
    std::size_t subpart = 0;
    const std::size_t length = valid_sequence_length(text, begin, subpart);
    // A lead whose sequence would not end exactly at the text's end (stray continuation bytes, for
    // instance) stops the trimming.
    if (length == 0 || begin + length != text.size() || !is_white_space(decode(text.substr(begin, length)))) {
      break;
    }
    text.remove_suffix(length);
  }
  return text;
}

std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size());
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    std::size_t subpart = 0;
    const std::size_t length = valid_sequence_length(bytes, offset, subpart);
    if (length == 0) {
      text += replacement;
      // Skipping the maximal subpart gives one replacement per broken sequence: F0 9F 41 becomes
      // one U+FFFD followed by 'A'.
      offset += subpart;
    } else {
      text.append(bytes.substr(offset, length));
      offset += length;
    }
  }
  return text;
}

namespace {

// True for ASCII and for any non-continuation byte, invalid leads included.
bool starts_character(char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0u) != 0x80u; }

}  // namespace

std::string readable_start(std::string_view text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Because of the &&, the count grows only on start bytes. The cut falls at the start of
    // character number limit+1: with limit 2 and "abc", at=2 sees characters==2 and returns "ab"
    // plus the marker.
    if (starts_character(text[at]) && characters++ == limit) {
      return std::string(text.substr(0, at)) + "\u2026 (cut)";
    }
  }
  return std::string(text);
}

std::string readable_end(std::string_view text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t at = text.size(); at-- > 0;) {
    if (!starts_character(text[at])) continue;
    // Counting back, the first start beyond the limit marks where to cut. The kept part then skips
    // forward past that character's continuation bytes. With limit 1 and "ab", 'a' makes the count
    // 2, keep_from is 1, and the result is "(cut) …b".
    if (++characters > limit) {
      std::size_t keep_from = at + 1;
      while (keep_from < text.size() && !starts_character(text[keep_from])) ++keep_from;
      return "(cut) \u2026" + std::string(text.substr(keep_from));
    }
  }
  return std::string(text);
}

}  // namespace quorvella::core
