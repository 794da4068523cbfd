// Makes COUNT `video_thumbnail` calls at once through dispatch_command, the way the page does when a
// memory card's worth of clips is added, and waits for every answer.
//
//   quorvella_tools_bench [--slots N] COUNT WIDTH AT_SEC CLIP...   (the calls go round the clips)
//
// Prints one line of figures: answers, pictures, the most tool processes seen running at once and their
// resident memory (sampled every 10 ms from /proc), and the host's threads and resident memory before,
// at the peak and after. Exit status 0 when every call was answered with a picture.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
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
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Resident memory in KiB from a /proc/<pid>/status file; 0 when it can't be read.
std::size_t resident_kib(const fs::path& status_file) {
  std::ifstream in(status_file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  }
  return 0;
}

// The host's own resident memory in KiB, from /proc/self/statm (pages).
std::size_t host_resident_kib() {
  std::ifstream in("/proc/self/statm");
  std::size_t size_pages = 0;
  std::size_t resident_pages = 0;
  in >> size_pages >> resident_pages;
  return resident_pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / 1024;
}

double mib(std::size_t kib) { return static_cast<double>(kib) / 1024.0; }

// The parent pid in /proc/<pid>/stat: the fourth field, after the name in parentheses.
pid_t parent_of(const fs::path& stat_file) {
  std::ifstream in(stat_file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string state;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

struct ToolPeaks {
  std::size_t processes = 0;
  std::size_t largest_kib = 0;
  std::size_t sum_kib = 0;
  std::size_t host_threads = 0;
};

// Watches the host's child processes until stopped.
ToolPeaks watch_tools(const std::atomic<bool>& stop) {
  ToolPeaks peaks;
  const pid_t self = ::getpid();
  while (!stop.load()) {
    std::size_t processes = 0;
    std::size_t sum = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
      const auto name = entry.path().filename().string();
      if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
      std::size_t kib = 0;
      try {
        if (parent_of(entry.path() / "stat") != self) continue;
        kib = resident_kib(entry.path() / "status");
      } catch (const std::exception&) {
        continue;  // the process ended while it was being read
      }
      ++processes;
      sum += kib;
      peaks.largest_kib = std::max(peaks.largest_kib, kib);
    }
    peaks.processes = std::max(peaks.processes, processes);
    peaks.sum_kib = std::max(peaks.sum_kib, sum);
    peaks.host_threads = std::max(peaks.host_threads, thread_count());
    std::this_thread::sleep_for(10ms);
  }
  return peaks;
}

struct Answer {
  bool success = false;
  std::string value;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::size_t slots = media::ToolSlots::bound_for_this_machine();
  if (args.size() >= 2 && args[0] == "--slots") {
    slots = std::stoul(args[1]);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 4) {
    std::cerr << "usage: quorvella_tools_bench [--slots N] COUNT WIDTH AT_SEC CLIP...\n";
    return 2;
  }
  const int count = std::stoi(args[0]);
  const auto width = std::stoul(args[1]);
  const double at_sec = std::stod(args[2]);
  const std::vector<std::string> clips(args.begin() + 3, args.end());

  auto context = std::make_shared<host::CommandContext>();
  context->tools.temp_folder = media::system_temp_folder();
  context->tools.slots = std::make_shared<media::ToolSlots>(slots);
  context->tasks = std::make_shared<host::TaskRunner>();
  const host::AppHandle app = context;

  const std::size_t threads_before = thread_count();
  const std::size_t host_kib_before = host_resident_kib();
  std::atomic<bool> stop{false};
  auto watcher = std::async(std::launch::async, watch_tools, std::cref(stop));

  const auto started = std::chrono::steady_clock::now();
  std::vector<std::future<Answer>> answers;
  for (int i = 0; i < count; ++i) {
    auto promise = std::make_shared<std::promise<Answer>>();
    answers.push_back(promise->get_future());
    const auto& clip = clips[static_cast<std::size_t>(i) % clips.size()];
    const nlohmann::json arguments{{"path", clip}, {"atSec", at_sec}, {"width", width}};
    auto payload = core::json::parse_document(arguments.dump());
    host::ReplyHandle reply([promise](bool success, std::string value) {
      promise->set_value(Answer{success, std::move(value)});
    });
    host::dispatch_command(app, "video_thumbnail", std::move(payload).value(), std::move(reply));
  }
  int pictures = 0;
  std::string first_failure;
  for (auto& answer : answers) {
    const auto got = answer.get();
    if (got.success && got.value.rfind("\"data:image/jpeg;base64,", 0) == 0) {
      ++pictures;
    } else if (first_failure.empty()) {
      first_failure = got.value;
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  stop = true;
  const auto peaks = watcher.get();

  // Idle workers end as soon as they find nothing to do; give them a moment to be gone.
  std::this_thread::sleep_for(500ms);
  std::printf(
      "calls %d pictures %d slots %zu wall_s %.3f peak_tools %zu peak_tool_rss_mib %.0f "
      "peak_tools_rss_sum_mib "
      "%.0f threads_before %zu threads_peak %zu threads_after %zu host_rss_before_mib %.0f "
      "host_rss_after_mib %.0f\n",
      count, pictures, slots, wall, peaks.processes, mib(peaks.largest_kib), mib(peaks.sum_kib),
      threads_before, peaks.host_threads, thread_count(), mib(host_kib_before), mib(host_resident_kib()));
  if (pictures != count) {
    std::fprintf(stderr, "%d calls without a picture; first: %s\n", count - pictures, first_failure.c_str());
    return 1;
  }
  return 0;
}
