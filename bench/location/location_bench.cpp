// Makes CALLS read_gps calls at once through dispatch_command, the way the page does, waits for every
// answer, and reports the process's resident memory: its peak, right after the last answer, and once the
// task workers have been idle for SETTLE_SECONDS.
//
//   quorvella_location_bench CLIP CALLS [SETTLE_SECONDS]   (default 10)
//
// Prints the answer (every call must give the same one) and the figures in MiB; exit status 1 when the
// answers differ or a call fails.

#include <chrono>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

std::future<Answer> start_call(const host::AppHandle& app, const std::string& args_json) {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto answer = promise->get_future();
  auto payload = core::json::parse_document(args_json);
  if (!payload) {
    promise->set_value({false, "bad arguments: " + payload.error()});
    return answer;
  }
  host::ReplyHandle reply([promise](bool success, std::string value) {
    promise->set_value(Answer{success, std::move(value)});
  });
  if (!host::dispatch_command(app, "read_gps", std::move(payload).value(), std::move(reply)))
    promise->set_value({false, "Command read_gps not found"});
  return answer;
}

// A figure of /proc/self/status ("VmHWM", "VmRSS") in MiB.
double status_mib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: quorvella_location_bench CLIP CALLS [SETTLE_SECONDS]\n";
    return 2;
  }
  const int calls = std::stoi(argv[2]);
  const int settle_seconds = argc == 4 ? std::stoi(argv[3]) : 10;
  auto context = std::make_shared<host::CommandContext>();
  context->tools = media::ToolSettings{"", media::system_temp_folder()};
  context->tasks = std::make_shared<host::TaskRunner>();
  const host::AppHandle app = context;

  const std::string args = nlohmann::json{{"path", argv[1]}}.dump();
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::future<Answer>> answers;
  for (int i = 0; i < calls; ++i) answers.push_back(start_call(app, args));
  std::vector<Answer> results;
  for (auto& answer : answers) results.push_back(answer.get());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  const double after_answers = status_mib("VmRSS");
  std::this_thread::sleep_for(std::chrono::seconds(settle_seconds));

  bool same = true;
  for (const auto& result : results) same = same && result.success && result.value == results[0].value;
  std::cout << "answer " << (results[0].success ? "" : "(failed) ") << results[0].value << "\n"
            << "calls " << calls << ", all answers the same: " << (same ? "yes" : "no") << "\n"
            << "wall seconds for the burst " << took.count() << "\n"
            << "peak resident MiB " << status_mib("VmHWM") << "\n"
            << "resident MiB after the last answer " << after_answers << "\n"
            << "resident MiB " << settle_seconds << " s later " << status_mib("VmRSS") << "\n";
  return same ? 0 : 1;
}
