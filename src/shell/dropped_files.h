#pragma once

#include <string>
#include <vector>

namespace quorvella::shell {

// The local paths of a dropped URI list; entries that are not local files are left out.
std::vector<std::string> paths_from_uris(const std::vector<std::string>& uris);

// The page event of a drag over the window, as JSON: {"type":"enter"}, {"type":"over"},
// {"type":"leave"}, or {"type":"drop","paths":[...]}.
std::string drag_event_json(const std::string& type, const std::vector<std::string>& paths = {});

}  // namespace quorvella::shell
