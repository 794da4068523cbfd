// Feeds arbitrary bytes to the ffprobe report reader and checks what the probe command relies on: a
// failure is the JSON reader's own positioned message under the reader's prefix, a frame size comes whole
// or not at all, and the answer written for the page is JSON whose duration reads back as the same value.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/json_reader.h"
#include "media/ffprobe_report.h"

namespace {

namespace media = quorvella::media;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_written_answer(const media::ProbeResult& result) {
  const std::string written = media::probe_result_json(result);
  require(quorvella::core::json::parse_document(written).ok());
  const auto answer = nlohmann::ordered_json::parse(written);
  require(answer.size() == 3);
  auto member = answer.begin();
  require(member.key() == "durationSec");
  if (result.duration_sec && std::isfinite(*result.duration_sec)) {
    require(member->is_number() && member->get<double>() == *result.duration_sec);
  } else {
    require(member->is_null());
  }
  ++member;
  require(member.key() == "width" && (member->is_null() || member->is_number_unsigned()));
  ++member;
  require(member.key() == "height" && (member->is_null() || member->is_number_unsigned()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto report = media::parse_ffprobe_output(text);
  auto document = quorvella::core::json::parse_document(text);
  require(report.ok() == document.ok());
  if (!report.ok()) {
    require(report.error() == "Couldn't parse ffprobe output: " + document.error());
    return 0;
  }
  const media::ProbeResult& result = report.value();
  require(result.width.has_value() == result.height.has_value());
  check_written_answer(result);
  return 0;
}
