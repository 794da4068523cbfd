#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quorvella::shell {

// One file compiled into the executable: its path below the embedded folder ("/index.html")
// and its stored bytes (Brotli-compressed for the page table, plain for the icons).
struct EmbeddedFile {
  std::string_view path;
  std::span<const std::uint8_t> data;
};

}  // namespace quorvella::shell
