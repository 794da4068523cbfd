/*
 * Binds the command table to the product's command bodies. Each ProductBodies function forwards
 * its typed arguments to the location, media, vision or report module, passing only the parts of
 * the context that module takes. dispatch_command instantiates CommandTable with these bodies.
 */
#include "lib/dispatch.h"

#include "lib/command_table.h"
#include "lib/open_report_email.h"
#include "location/commands.h"
#include "media/commands.h"
#include "vision/commands.h"

namespace quorvella::host {
namespace {

using core::CommandResult;

// The product's command bodies, each given the part of the context it needs.
struct ProductBodies {
  static CommandResult read_gps(const CommandContext& app, const std::string& path) {
    // read_gps is the one location command that also needs the tool settings.
    return location::read_gps(app.location, app.tools, path);
  }
  static CommandResult probe_video(const CommandContext& app, const std::string& path) {
    return media::probe_video(app.tools, path);
  }
  static CommandResult save_api_key(const CommandContext& app, const std::string& provider,
                                    const std::string& key) {
    // The key commands dereference app.vision.keys, so the context must be built with it set.
    return vision::save_api_key(*app.vision.keys, provider, key);
  }
  static CommandResult extract_frames(const CommandContext& app, const std::string& path,
                                      double sample_seconds) {
    return media::extract_frames(app.tools, path, sample_seconds);
  }
  static CommandResult cleanup_frames(const CommandContext& app, const std::vector<std::string>& paths) {
    return media::cleanup_frames(app.tools, paths);
  }
  static CommandResult analyze_frames(const CommandContext& app, const std::vector<std::string>& frame_paths,
                                      const std::string& provider, std::uint32_t target_keyword_count,
                                      const std::vector<std::string>& preferred_keywords,
                                      const std::string& style_notes) {
    // Unlike the key commands, analysis and validation get all of the vision services, and
    // analysis also gets the tool settings.
    return vision::analyze_frames(app.vision, app.tools, frame_paths, provider, target_keyword_count,
                                  preferred_keywords, style_notes);
  }
  static CommandResult api_key_status(const CommandContext& app) {
    return vision::api_key_status(*app.vision.keys);
  }
  static CommandResult delete_api_key(const CommandContext& app, const std::string& provider) {
    return vision::delete_api_key(*app.vision.keys, provider);
  }
  static CommandResult video_thumbnail(const CommandContext& app, const std::string& path, double at_sec,
                                       std::uint32_t width) {
    return media::video_thumbnail(app.tools, path, at_sec, width);
  }
  static CommandResult reverse_geocode(const CommandContext& app, double lat, double lon) {
    return location::reverse_geocode(app.location, lat, lon);
  }
  static CommandResult validate_api_key(const CommandContext& app, const std::string& provider,
                                        const std::optional<std::string>& api_key) {
    return vision::validate_api_key(app.vision, provider, api_key);
  }
  static CommandResult open_report_email(const CommandContext& app, const std::string& subject,
                                         const std::string& body) {
    // The host:: qualification is required because, inside this struct, the unqualified name would
    // find this static member itself.
    return host::open_report_email(app.open_uri, subject, body);
  }
};

}  // namespace

bool dispatch_command(const AppHandle& app, const std::string& name, Payload payload, ReplyHandle reply) {
  // The payload and reply are moved through; the table decides whether the command runs now or as
  // a task.
  return CommandTable<ProductBodies>::dispatch(app, name, std::move(payload), std::move(reply));
}

}  // namespace quorvella::host
