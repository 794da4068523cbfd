#pragma once

#include <span>

#include "shell/embedded_file.h"

namespace quorvella::shell::generated {

// The built page, compiled in at build time: Brotli-compressed files sorted by path.
std::span<const EmbeddedFile> page_assets();

}  // namespace quorvella::shell::generated
