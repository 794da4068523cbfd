#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/outcome.h"

namespace quorvella::location {

// The place named by a reverse-geocoding reply: locality (city, else town, else village, else
// hamlet), state and country, those present, joined with ", "; none when the reply names none.
core::Outcome<std::optional<std::string>> place_label(std::string_view body);

}  // namespace quorvella::location
