// Feeds arbitrary bytes to the JSON reader, the record reader and the text helpers, and checks
// the promises callers rely on: every error carries a position inside the input, descriptions
// never come out empty, lossy decoding is stable, and the reader accepts exactly what a second,
// independent JSON parser accepts (but for the nesting limit).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/json_reader.h"
#include "core/text.h"

namespace {

namespace json = quorvella::core::json;

void require(bool condition) {
  if (!condition) std::abort();
}

// "... at line L column C" with L and C inside a text of `size` bytes.
void require_positioned(const std::string& message, std::size_t size) {
  const std::size_t line_mark = message.rfind(" at line ");
  require(line_mark != std::string::npos && line_mark > 0);
  const std::size_t column_mark = message.find(" column ", line_mark);
  require(column_mark != std::string::npos);
  const std::uint64_t line = std::strtoull(message.c_str() + line_mark + 9, nullptr, 10);
  const std::uint64_t column = std::strtoull(message.c_str() + column_mark + 8, nullptr, 10);
  require(line >= 1 && line <= size + 1 && column <= size);
}

void visit(const json::Value& value, std::size_t size) {
  require(!value.unexpected().empty());
  require(value.begin().line <= value.end().line);
  require(json::found_at(value).column <= size);
  if (value.is_number()) (void)value.number();
  for (const json::Value& element : value.elements()) visit(element, size);
  for (const json::Member& member : value.members()) visit(member.value, size);
}

constexpr std::array<json::FieldSpec, 4> raw_result_fields{
    {{"title"}, {"description"}, {"keywords"}, {"locationGuess", true, true}}};
constexpr json::RecordShape raw_result{"struct RawResult", "struct RawResult with 4 elements",
                                       raw_result_fields};

void read_raw_result(const json::Value& document, std::size_t size) {
  auto fields = json::read_record(document, raw_result);
  if (!fields) {
    require_positioned(fields.error(), size);
    return;
  }
  for (std::size_t index = 0; index < 2; ++index) {
    auto text = json::read_string(*fields.value()[index]);
    if (!text) require_positioned(text.error(), size);
  }
  auto keywords = json::read_string_list(*fields.value()[2]);
  if (!keywords) require_positioned(keywords.error(), size);
  auto location = json::read_optional_string(fields.value()[3]);
  if (!location) require_positioned(location.error(), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto document = json::parse_document(text);
  // The other parser takes a NUL byte for the end of its input, so such texts are not compared.
  if (text.find('\0') == std::string_view::npos) {
    const bool accepted_elsewhere = nlohmann::json::accept(text);
    if (document) {
      require(accepted_elsewhere);
    } else if (accepted_elsewhere) {
      require(document.error().starts_with("recursion limit exceeded"));
    }
  }
  if (document) {
    visit(document.value(), size);
    read_raw_result(document.value(), size);
  } else {
    require_positioned(document.error(), size);
  }

  const std::string lossy = quorvella::core::utf8_lossy(text);
  require(quorvella::core::utf8_lossy(lossy) == lossy);
  const std::string_view trimmed = quorvella::core::trim_white_space(text);
  require(trimmed.data() >= text.data() && trimmed.data() + trimmed.size() <= text.data() + text.size());
  require(quorvella::core::trim_white_space(trimmed) == trimmed);
  return 0;
}
