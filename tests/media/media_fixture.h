#pragma once

// Helpers for the video tool tests: a private scratch folder, clips made by ffmpeg's test sources, and
// stand-in tool scripts for a sidecar folder.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "media/tool_settings.h"
#include "support/scratch_folder.h"

namespace quorvella::media::testing {

namespace fs = std::filesystem;

using test_support::ScratchFolder;

inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An executable shell script standing in for a tool.
inline fs::path write_script(const fs::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

// Quotes a text for /bin/sh.
inline std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs ffmpeg quietly with the given arguments; fails the test when it does.
inline void run_ffmpeg(const std::string& args) {
  const auto command = "ffmpeg -nostdin -v error -y " + args + " </dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A video clip from the testsrc2 source: `size` "WxH", `seconds` long, `rate` frames per second.
inline fs::path make_clip(const fs::path& path, const std::string& size, double seconds, int rate = 5) {
  std::ostringstream args;
  args << "-f lavfi -i testsrc2=size=" << size << ":rate=" << rate << ":duration=" << seconds
       << " -pix_fmt yuv420p " << shell_quoted(path.string());
  run_ffmpeg(args.str());
  return path;
}

// A stand-in tool that records its arguments, one per line, into `args_file` and then runs `then`.
inline fs::path write_recording_tool(const fs::path& path, const fs::path& args_file,
                                     const std::string& then) {
  return write_script(path, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                shell_quoted(args_file.string()) + "\n" + then);
}

inline std::vector<std::string> read_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// True while the process exists and is not a zombie waiting for a parent that never reaps it.
inline bool is_running(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  stat >> pid_field >> name >> state;
  return state != "Z";
}

}  // namespace quorvella::media::testing
