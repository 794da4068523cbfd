#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "location/services.h"
#include "media/tool_settings.h"
#include "vision/services.h"

namespace quorvella::host {

class TaskRunner;

// Opens a URI with the desktop's default handler; gives the system's error text on failure.
using UriOpener = std::function<std::optional<std::string>(const std::string& uri)>;

// Everything the command bodies reach outside their arguments, built once at start-up and
// shared read-only by every call (the "application handle" of a call).
struct CommandContext {
  media::ToolSettings tools;
  vision::VisionServices vision;
  location::LocationServices location;
  UriOpener open_uri;
  std::shared_ptr<TaskRunner> tasks;
};

using AppHandle = std::shared_ptr<const CommandContext>;

}  // namespace quorvella::host
