/*
 * Parses ExifTool's JSON output for one file into at most one GPS position. Each key of the first
 * result object is split at its colon into a group and a tag. The group maps to a SlotKey: Main,
 * DocN or DocN-M. Latitude and longitude are collected per slot, and measure mode per document
 * number. Slots are then walked in ascending key order, and the first one that has both
 * coordinates, passes is_position and has an allowed mode is returned.
 */
#include "location/exiftool_gps.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "core/json_reader.h"

namespace quorvella::location {

namespace {

namespace json = core::json;

// Orders a document's own slot before its sub-documents, without adding one to a
// sub-document number that may already be the largest 64-bit value.
struct SlotKey {
  // Main is document 0. Defaulted comparison goes member by member with false before true, so Main
  // < Doc1 < Doc1-0 < Doc1-9 < Doc2.
  std::uint64_t document = 0;
  bool sub_document = false;
  std::uint64_t sub_index = 0;
  auto operator<=>(const SlotKey&) const = default;
};

struct Slot {
  std::optional<double> lat;
  std::optional<double> lon;
};

// One or more decimal digits with an optional leading "+", below 2^64.
std::optional<std::uint64_t> read_group_number(std::string_view text) {
  // "+7" reads as 7, while a lone "+" or empty text is rejected.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // value*10+digit fits only if value ≤ (UINT64_MAX−digit)/10. For example, 1844674407370955161
    // accepts a final 5, giving the maximum, but rejects a final 6.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<SlotKey> slot_of_group(std::string_view group) {
  if (group == "Main") return SlotKey{};
  constexpr std::string_view doc = "Doc";
  if (!group.starts_with(doc)) return std::nullopt;
  group.remove_prefix(doc.size());
  const auto dash = group.find('-');
  // "12" gives {12,false,0} and "12-3" gives {12,true,3}; "-3" and "1-2-3" fail because one side
  // is not a plain number.
  if (dash == std::string_view::npos) {
    const auto document = read_group_number(group);
    if (!document) return std::nullopt;
    return SlotKey{*document, false, 0};
  }
  const auto document = read_group_number(group.substr(0, dash));
  const auto sub_index = read_group_number(group.substr(dash + 1));
  if (!document || !sub_index) return std::nullopt;
  return SlotKey{*document, true, *sub_index};
}

// Main is never filtered out, and a document with no mode tag passes; otherwise the mode must be
// at least 2.
bool mode_allows(const std::map<std::uint64_t, double>& modes, std::uint64_t document) {
  if (document == 0) return true;
  const auto mode = modes.find(document);
  return mode == modes.end() || mode->second >= 2.0;
}

}  // namespace

core::Outcome<std::optional<GpsCoordinates>> parse_exiftool_gps(std::string_view output) {
  auto document = json::parse_document(output);
  if (!document) return core::Failure{"Couldn't parse ExifTool output: " + document.error()};
  const json::Value& root = document.value();
  // Only the first array element is read; an empty array or a non-object first element fails.
  if (!root.is_array() || root.elements().empty() || !root.elements().front().is_object()) {
    return core::Failure{"ExifTool returned no results"};
  }

  // As in any JSON object, a key given twice means its last value; std::map also gives the
  // ascending byte order of the keys.
  std::map<std::string, const json::Value*> members;
  for (const json::Member& member : root.elements().front().members()) members[member.key] = &member.value;

  std::map<SlotKey, Slot> slots;
  std::map<std::uint64_t, double> modes;
  for (const auto& [key, value] : members) {
    const std::string_view whole = key;
    const auto colon = whole.find(':');
    // A key with no colon belongs to the file's own Main group.
    const std::string_view group = colon == std::string_view::npos ? "Main" : whole.substr(0, colon);
    const std::string_view tag = colon == std::string_view::npos ? whole : whole.substr(colon + 1);
    const auto slot = slot_of_group(group);
    // Keys in unrecognised groups and non-numeric values are skipped.
    if (!slot || !value->is_number()) continue;
    const double number = value->number();
    if (tag == "GPSLatitude") {
      slots[*slot].lat = number;
    } else if (tag == "GPSLongitude") {
      slots[*slot].lon = number;
    } else if (tag == "GPSMeasureMode") {
      // Modes are keyed by document number alone, so a mode found under Doc2-1 applies to Doc2 and
      // to all of its sub-documents.
      modes[slot->document] = number;
    }
  }

  for (const auto& [key, slot] : slots) {
    // A slot holding (0, 0) or out-of-range values is passed over in favour of a later slot, not
    // treated as the answer.
    if (slot.lat && slot.lon && is_position(*slot.lat, *slot.lon) && mode_allows(modes, key.document)) {
      return std::optional<GpsCoordinates>(GpsCoordinates{*slot.lat, *slot.lon});
    }
  }
  // An empty optional is a success meaning the file holds no usable position.
  return std::optional<GpsCoordinates>();
}

}  // namespace quorvella::location
