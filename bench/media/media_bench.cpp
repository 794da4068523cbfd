// Makes one command call the way the page does, through dispatch_command, and waits for its answer.
//
//   quorvella_media_bench probe CLIP [TIMES]          (TIMES calls one after another, default 1)
//   quorvella_media_bench extract CLIP SAMPLE_SECONDS   (the frames are cleaned up afterwards)
//
// Exit status 0 when the command succeeded; the answer (or message) goes to standard error on failure.

#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "core/json_reader.h"
#include "lib/command_context.h"
#include "lib/dispatch.h"
#include "lib/task_runner.h"
#include "media/path_checks.h"

namespace {

using namespace quorvella;

struct Answer {
  bool success = false;
  std::string value;
};

Answer call(const host::AppHandle& app, const std::string& name, const std::string& args_json) {
  auto payload = core::json::parse_document(args_json);
  if (!payload) return {false, "bad arguments: " + payload.error()};
  std::promise<Answer> promise;
  auto answer = promise.get_future();
  host::ReplyHandle reply([&promise](bool success, std::string value) {
    promise.set_value(Answer{success, std::move(value)});
  });
  if (!host::dispatch_command(app, name, std::move(payload).value(), std::move(reply))) {
    return {false, "Command " + name + " not found"};
  }
  return answer.get();
}

std::string json_text(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "probe" && (argc == 3 || argc == 4)) || (mode == "extract" && argc == 4))) {
    std::cerr << "usage: quorvella_media_bench probe CLIP [TIMES] | extract CLIP SAMPLE_SECONDS\n";
    return 2;
  }
  auto context = std::make_shared<host::CommandContext>();
  context->tools = media::ToolSettings{"", media::system_temp_folder()};
  context->tasks = std::make_shared<host::TaskRunner>();
  const host::AppHandle app = context;

  const std::string path = json_text(argv[2]);
  Answer answer;
  if (mode == "probe") {
    const int times = argc == 4 ? std::stoi(argv[3]) : 1;
    for (int i = 0; i < times; ++i) {
      answer = call(app, "probe_video", "{\"path\":" + path + "}");
      if (!answer.success) break;
    }
  } else {
    answer = call(app, "extract_frames", "{\"path\":" + path + ",\"sampleSeconds\":" + argv[3] + "}");
    if (answer.success) (void)call(app, "cleanup_frames", "{\"paths\":" + answer.value + "}");
  }
  if (!answer.success) {
    std::cerr << answer.value << "\n";
    return 1;
  }
  return 0;
}
