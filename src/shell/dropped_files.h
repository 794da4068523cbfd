#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorvella::shell {

// The local paths of a dropped URI list; entries that are not local files are left out.
std::vector<std::string> paths_from_uris(const std::vector<std::string>& uris);

// The page event of a drag over the window, as JSON: {"type":"enter"}, {"type":"over"},
// {"type":"leave"}, or {"type":"drop","paths":[...]}.
std::string drag_event_json(const std::string& type, const std::vector<std::string>& paths = {});

// Keeps drops in the order they were made while their folders are read side by side: a drop is handed
// on once every earlier one has been.
class DropOrder {
 public:
  std::uint64_t take_ticket() { return next_ticket_++; }
  // The drops that can go now, oldest first (none while an earlier drop is still being read).
  std::vector<std::vector<std::string>> finish(std::uint64_t ticket, std::vector<std::string> paths);

 private:
  std::uint64_t next_ticket_ = 0;
  std::uint64_t next_out_ = 0;
  std::map<std::uint64_t, std::vector<std::string>> waiting_;
};

}  // namespace quorvella::shell
