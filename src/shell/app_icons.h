#pragma once

#include <span>

#include "shell/embedded_file.h"

namespace quorvella::shell::generated {

// The application icons of config/icons, compiled in at build time (plain bytes).
std::span<const EmbeddedFile> app_icons();

}  // namespace quorvella::shell::generated
