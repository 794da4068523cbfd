/*
 * Maps each command name to a wrapper and to a flag saying whether it runs on the calling thread
 * or as a task. Each wrapper reads its arguments from the payload in a fixed order and hands them
 * to the matching Bodies function. dispatch looks the name up with find, then either runs
 * run_and_answer at once or posts it to the context's TaskRunner. run_and_answer turns both
 * returned results and thrown exceptions into an answer on the ReplyHandle. Argument reading stops
 * at the first failing key, so an error names only that key.
 */
#pragma once

// The twelve commands: names, how they run, and their arguments in the order taken. The bodies
// come from `Bodies`, a type with one static function per command, so the table can be driven
// with other bodies than the product's.

#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "lib/command_arguments.h"
#include "lib/dispatch.h"
#include "lib/task_runner.h"

namespace quorvella::host {

// Bodies must provide a static function for each command that takes the context followed by that
// command's typed arguments.
template <class Bodies>
struct CommandTable {
  using Result = core::CommandResult;
  using Args = CommandArguments;

  // Every wrapper follows the same pattern: read keys in order, return the first failure as the
  // command's result, then call the body.
  static Result read_gps(const CommandContext& app, const Args& args) {
    auto path = args.text("path");
    if (!path) return path.failure();
    return Bodies::read_gps(app, path.value());
  }

  static Result probe_video(const CommandContext& app, const Args& args) {
    auto path = args.text("path");
    if (!path) return path.failure();
    return Bodies::probe_video(app, path.value());
  }

  static Result save_api_key(const CommandContext& app, const Args& args) {
    auto provider = args.text("provider");
    if (!provider) return provider.failure();
    auto key = args.text("key");
    if (!key) return key.failure();
    return Bodies::save_api_key(app, provider.value(), key.value());
  }

  static Result extract_frames(const CommandContext& app, const Args& args) {
    auto path = args.text("path");
    if (!path) return path.failure();
    auto sample_seconds = args.float_number("sampleSeconds");
    if (!sample_seconds) return sample_seconds.failure();
    return Bodies::extract_frames(app, path.value(), sample_seconds.value());
  }

  static Result cleanup_frames(const CommandContext& app, const Args& args) {
    auto paths = args.texts("paths");
    if (!paths) return paths.failure();
    return Bodies::cleanup_frames(app, paths.value());
  }

  // A bad styleNotes is reported only if the four arguments read before it are all valid.
  static Result analyze_frames(const CommandContext& app, const Args& args) {
    auto frame_paths = args.texts("framePaths");
    if (!frame_paths) return frame_paths.failure();
    auto provider = args.text("provider");
    if (!provider) return provider.failure();
    auto target_keyword_count = args.count("targetKeywordCount");
    if (!target_keyword_count) return target_keyword_count.failure();
    auto preferred_keywords = args.texts("preferredKeywords");
    if (!preferred_keywords) return preferred_keywords.failure();
    auto style_notes = args.text("styleNotes");
    if (!style_notes) return style_notes.failure();
    return Bodies::analyze_frames(app, frame_paths.value(), provider.value(), target_keyword_count.value(),
                                  preferred_keywords.value(), style_notes.value());
  }

  // Reads no keys, so any payload is accepted, even a bytes payload.
  static Result api_key_status(const CommandContext& app, const Args& /*args: none taken*/) {
    return Bodies::api_key_status(app);
  }

  static Result delete_api_key(const CommandContext& app, const Args& args) {
    auto provider = args.text("provider");
    if (!provider) return provider.failure();
    return Bodies::delete_api_key(app, provider.value());
  }

  static Result video_thumbnail(const CommandContext& app, const Args& args) {
    auto path = args.text("path");
    if (!path) return path.failure();
    auto at_sec = args.float_number("atSec");
    if (!at_sec) return at_sec.failure();
    auto width = args.count("width");
    if (!width) return width.failure();
    return Bodies::video_thumbnail(app, path.value(), at_sec.value(), width.value());
  }

  static Result reverse_geocode(const CommandContext& app, const Args& args) {
    auto lat = args.float_number("lat");
    if (!lat) return lat.failure();
    auto lon = args.float_number("lon");
    if (!lon) return lon.failure();
    return Bodies::reverse_geocode(app, lat.value(), lon.value());
  }

  // provider is required; apiKey may be absent or null.
  static Result validate_api_key(const CommandContext& app, const Args& args) {
    auto provider = args.text("provider");
    if (!provider) return provider.failure();
    auto api_key = args.optional_text("apiKey");
    if (!api_key) return api_key.failure();
    return Bodies::validate_api_key(app, provider.value(), api_key.value());
  }

  static Result open_report_email(const CommandContext& app, const Args& args) {
    auto subject = args.text("subject");
    if (!subject) return subject.failure();
    auto body = args.text("body");
    if (!body) return body.failure();
    return Bodies::open_report_email(app, subject.value(), body.value());
  }

  // at_once runs on the dispatching thread before dispatch returns; as_task runs later on a
  // TaskRunner worker.
  enum class Runs { at_once, as_task };

  struct Command {
    std::string_view name;
    Runs runs;
    // A plain function pointer keeps the table constexpr.
    Result (*run)(const CommandContext&, const Args&);
  };

  // The key commands wait on the desktop's keyring, which may sit waiting for the user to unlock
  // it or never answer at all, so they run as tasks like everything else that waits on the outside.
  static constexpr std::array<Command, 12> commands{{
      {"read_gps", Runs::as_task, read_gps},
      {"probe_video", Runs::as_task, probe_video},
      {"save_api_key", Runs::as_task, save_api_key},
      {"extract_frames", Runs::as_task, extract_frames},
      {"cleanup_frames", Runs::at_once, cleanup_frames},
      {"analyze_frames", Runs::as_task, analyze_frames},
      {"api_key_status", Runs::as_task, api_key_status},
      {"delete_api_key", Runs::as_task, delete_api_key},
      {"video_thumbnail", Runs::as_task, video_thumbnail},
      {"reverse_geocode", Runs::as_task, reverse_geocode},
      {"validate_api_key", Runs::as_task, validate_api_key},
      {"open_report_email", Runs::at_once, open_report_email},
  }};

  // Names are matched byte for byte, case-sensitive.
  static const Command* find(std::string_view name) {
    // A linear scan over the twelve entries; the names are all distinct, so order does not matter.
    // An unknown name gives nullptr.
    for (const auto& command : commands) {
      if (command.name == name) return &command;
    }
    return nullptr;
  }

  // Takes the arguments, runs the body and answers; a body that throws still answers once.
  static void run_and_answer(const Command& command, const CommandContext& app, const Payload& payload,
                             ReplyHandle& reply) {
    try {
      // The command name is a view into the static table and the payload outlives this call, so
      // the temporary Args stays valid throughout.
      reply.answer(command.run(app, Args(command.name, payload)));
    } catch (const std::exception& error) {
      // For example, "read_gps failed unexpectedly: " followed by what(). The catch-all below
      // covers exceptions not derived from std::exception.
      reply.fail(std::string(command.name) + " failed unexpectedly: " + error.what());
    } catch (...) {
      reply.fail(std::string(command.name) + " failed unexpectedly.");
    }
  }

  static bool dispatch(const AppHandle& app, const std::string& name, Payload payload, ReplyHandle reply) {
    const Command* command = find(name);
    // An unknown name leaves the reply untouched, for the caller to answer.
    if (command == nullptr) return false;
    if (command->runs == Runs::at_once) {
      // The payload is passed by reference and used on the caller's thread before it returns.
      run_and_answer(*command, *app, payload, reply);
      return true;
    }
    // The task owns all it needs; if no worker can start, dropping the task answers the call.
    app->tasks->post(
        TaskRunner::Task([command, app, payload = std::move(payload), reply = std::move(reply)]() mutable {
          // Capturing app as the shared_ptr keeps the context alive until the task ends. The
          // payload and reply are moved in, so the worker owns them, and mutable lets
          // run_and_answer take the reply non-const.
          run_and_answer(*command, *app, payload, reply);
        }));
    // True means the task was posted, not that it has run.
    return true;
  }
};

}  // namespace quorvella::host
