/*
 * Turns a Nominatim reverse-geocoding reply into a short place label. The reply is parsed as JSON
 * and read against two record shapes: the top level may carry an address, and the address may
 * carry six optional text fields. The label joins the first present of city, town, village or
 * hamlet with the state and then the country, separated by commas, leaving out missing parts. A
 * malformed reply fails with a message, while a reply with no address, or with none of those
 * fields, gives no label.
 */
#include "location/place_label.h"

#include <array>
#include <vector>

#include "core/json_reader.h"

namespace quorvella::location {

namespace {

namespace json = core::json;

constexpr std::array response_fields{json::FieldSpec{.name = "address", .optional = true}};
constexpr json::RecordShape response_shape{"struct NominatimResponse",
                                           "struct NominatimResponse with 1 element", response_fields};

// place_label picks parts by position, so reordering these fields changes which part it uses as
// locality, state and country.
constexpr std::array address_fields{
    json::FieldSpec{.name = "city", .optional = true},
    json::FieldSpec{.name = "town", .optional = true},
    json::FieldSpec{.name = "village", .optional = true},
    json::FieldSpec{.name = "hamlet", .optional = true},
    json::FieldSpec{.name = "state", .optional = true},
    json::FieldSpec{.name = "country", .optional = true},
};
constexpr json::RecordShape address_shape{"struct NominatimAddress",
                                          "struct NominatimAddress with 6 elements", address_fields};

using OptionalText = std::optional<std::string>;

// The first field that read_optional_string rejects stops the read, and its failure is returned
// for the whole address.
core::Outcome<std::vector<OptionalText>> read_address(const json::Value& value) {
  auto fields = json::read_record(value, address_shape);
  if (!fields) return fields.failure();
  std::vector<OptionalText> texts;
  for (const json::Value* field : fields.value()) {
    auto text = json::read_optional_string(field);
    if (!text) return text.failure();
    texts.push_back(std::move(text).value());
  }
  return texts;
}

}  // namespace

core::Outcome<std::optional<std::string>> place_label(std::string_view body) {
  const auto unreadable = [](const std::string& message) {
    return core::Failure{"Couldn't parse Nominatim response: " + message};
  };
  auto document = json::parse_document(body);
  if (!document) return unreadable(document.error());
  auto response = json::read_record(document.value(), response_shape);
  if (!response) return unreadable(response.error());
  const json::Value* address = response.value().front();
  // A null pointer means the optional address was absent, which is a success with no label.
  if (address == nullptr) return OptionalText{};
  auto fields = read_address(*address);
  if (!fields) return unreadable(fields.error());

  // In the order of address_fields: city, town, village, hamlet, state, country.
  const std::vector<OptionalText>& parts = fields.value();
  // Picks the first present part in order. With no city and town "A", locality is "A"; with all
  // four missing it is the empty parts[3], which the loop then skips.
  const OptionalText& locality = parts[0] ? parts[0] : parts[1] ? parts[1] : parts[2] ? parts[2] : parts[3];
  std::optional<std::string> label;
  for (const OptionalText* part : {&locality, &parts[4], &parts[5]}) {
    if (!*part) continue;
    // For example, town "A", no state and country "C" give "A, C"; a country alone gives just "C".
    label = label ? *label + ", " + **part : **part;
  }
  return label;
}

}  // namespace quorvella::location
