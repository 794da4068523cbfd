/*
 * Turns dropped URI lists into local paths, renders drag events as JSON for the page, and keeps
 * drops in order: take_ticket numbers each drop as it starts, and finish releases finished drops
 * only in ticket order.
 */
#include "shell/dropped_files.h"

#include <glib.h>

#include <nlohmann/json.hpp>

namespace quorvella::shell {

std::vector<std::string> paths_from_uris(const std::vector<std::string>& uris) {
  std::vector<std::string> paths;
  for (const std::string& uri : uris) {
    // URIs that GLib cannot turn into a local file name return null and are skipped.
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    if (path != nullptr) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  return paths;
}

std::string drag_event_json(const std::string& type, const std::vector<std::string>& paths) {
  nlohmann::ordered_json event{{"type", type}};
  if (type == "drop") event["paths"] = paths;
  // Paths that are not valid UTF-8 are passed with replacement characters rather than dropped.
  return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<std::vector<std::string>> DropOrder::finish(std::uint64_t ticket,
                                                        std::vector<std::string> paths) {
  waiting_.emplace(ticket, std::move(paths));
  std::vector<std::vector<std::string>> ready;
  // For example, tickets 0, 1 and 2 finishing in the order 2, 0, 1 return nothing, then [0], then
  // [1, 2].
  for (auto next = waiting_.find(next_out_); next != waiting_.end(); next = waiting_.find(next_out_)) {
    ready.push_back(std::move(next->second));
    waiting_.erase(next);
    ++next_out_;
  }
  return ready;
}

}  // namespace quorvella::shell
