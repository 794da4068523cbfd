#pragma once

// Reading ffprobe's JSON report into a clip's duration and frame size.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/outcome.h"

namespace quorvella::media {

struct ProbeResult {
  std::optional<double> duration_sec;
  std::optional<std::uint32_t> width;  // width and height are both present or both absent
  std::optional<std::uint32_t> height;
};

// The report of `ffprobe -show_entries format=duration:stream=width,height -of json`; a text that is not
// JSON gives "Couldn't parse ffprobe output: {reader's message}". Missing or unusable members give none.
core::Outcome<ProbeResult> parse_ffprobe_output(std::string_view text);

// Compact JSON: {"durationSec":..,"width":..,"height":..}, in that order; a duration that is not finite
// is written as null.
std::string probe_result_json(const ProbeResult& result);

// A decimal number as ffprobe prints one: optional sign, digits with an optional point and fraction,
// optional exponent, or inf / infinity / nan in any letter case; nothing around it.
std::optional<double> read_decimal(std::string_view text);

}  // namespace quorvella::media
