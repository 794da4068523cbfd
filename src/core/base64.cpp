#include "core/base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace quorvella::core {

void append_base64(std::string_view bytes, std::string& out) {
  // Whole groups of three per call keep the pieces joinable and each call's length within int.
  constexpr std::size_t chunk = std::size_t{3} * 1024 * 1024;
  const std::size_t start = out.size();
  out.resize(start + base64_length(bytes.size()) + 1);  // the encoder writes a closing NUL
  auto* write_at = reinterpret_cast<unsigned char*>(out.data() + start);
  const auto* read_at = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) {
    const std::size_t length = std::min(chunk, bytes.size() - offset);
    write_at += EVP_EncodeBlock(write_at, read_at + offset, static_cast<int>(length));
  }
  out.resize(start + base64_length(bytes.size()));
}

}  // namespace quorvella::core
