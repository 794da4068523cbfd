/*
 * Builds the JSON request bodies for the two providers, with each frame read from disk and
 * embedded as Base64. Each body is written by hand into one string that reserved_body sizes up
 * front from the frame file sizes and may back with huge pages, and it is filled front to back.
 * Only the strings that may need escaping (the prompt, the model id and the media type) go through
 * nlohmann::json. append_frames walks the paths with one reused scratch buffer and stops at the
 * first unreadable frame, and the builder then returns that failure instead of a body.
 */
#include "vision/request_bodies.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/base64.h"
#include "core/file_descriptor.h"

namespace quorvella::vision {
namespace {

using core::base64_length;
using core::FileDescriptor;

// The error text comes from std::generic_category, for example "No such file or directory" for
// ENOENT.
core::Failure frame_read_failure(const std::string& path, int error_number) {
  return {"Couldn't read frame " + path + ": " + std::generic_category().message(error_number)};
}

// Reads the whole file into `bytes` (replacing what it held); gives errno on failure.
int read_whole_file(const std::string& path, std::vector<unsigned char>& bytes) {
  bytes.clear();
  // O_CLOEXEC keeps the descriptor from being inherited by processes started while it is open.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return errno;
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return errno;
  // A directory can be opened read-only without error, so it is refused here with EISDIR.
  if (S_ISDIR(status.st_mode)) return EISDIR;

  // The size is only a hint: read until the end, whatever it turns out to be.
  std::size_t length = 0;
  // One byte beyond st_size lets the end-of-file read find room without growing the buffer: for a
  // 1000-byte file the buffer holds 1001, the first read fills 1000, and the next returns 0. A
  // size of zero, as reported for some special files, starts the buffer at 64 KiB instead.
  bytes.resize(status.st_size > 0 ? static_cast<std::size_t>(status.st_size) + 1 : std::size_t{64} * 1024);
  for (;;) {
    // A full buffer doubles, so a file that grew after fstat is still read to its end.
    if (length == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t count = ::read(file.get(), bytes.data() + length, bytes.size() - length);
    if (count < 0) {
      // A read interrupted by a signal is retried; any other error returns its errno.
      if (errno == EINTR) continue;
      return errno;
    }
    if (count == 0) break;
    length += static_cast<std::size_t>(count);
  }
  // Shrinks the buffer to the bytes actually read, dropping the spare room.
  bytes.resize(length);
  return 0;
}

void append_json_string(std::string_view text, std::string& out) {
  // Dumping a one-element JSON string gives the quoted, escaped text, and invalid UTF-8 becomes
  // U+FFFD instead of throwing.
  out.append(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Room for the frames' Base64 text and the fixed parts, so the body is never reallocated.
std::size_t body_capacity(const std::vector<std::string>& frame_paths, std::string_view prompt) {
  // Twice the prompt allows for escaping; for example, a 1,000-byte prompt with no frames reserves
  // 2,512 bytes.
  std::size_t capacity = 512 + 2 * prompt.size();
  for (const std::string& path : frame_paths) {
    std::error_code ignored;
    // A size that can't be read counts as zero here; the later read then reports the real error.
    const auto size = std::filesystem::file_size(path, ignored);
    capacity += 160 + (ignored ? 0 : base64_length(static_cast<std::size_t>(size)) + 1);
  }
  return capacity;
}

// A body of tens of megabytes is written once, front to back: backing it with huge pages saves
// most of the page faults of that first touch. Only advice; the body works the same without.
void advise_huge_pages(std::string& body) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t huge_page = std::uintptr_t{2} * 1024 * 1024;
  // Only buffers of at least four huge pages (8 MiB) are advised.
  if (body.capacity() < 4 * huge_page) return;
  const auto start = reinterpret_cast<std::uintptr_t>(body.data());
  // The range is rounded inward to whole huge pages: a 9 MiB buffer starting at 3 MiB plus 4 KiB
  // gives first 4 MiB and last 12 MiB, so 8 MiB is advised. The result of madvise is ignored.
  const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (start + body.capacity()) & ~(huge_page - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)body;
#endif
}

std::string reserved_body(const std::vector<std::string>& frame_paths, std::string_view prompt) {
  std::string body;
  body.reserve(body_capacity(frame_paths, prompt));
  // Advice must follow the reserve, because only then does the buffer have its final address and
  // capacity.
  advise_huge_pages(body);
  return body;
}

template <class AppendFrame>
std::optional<core::Failure> append_frames(const std::vector<std::string>& frame_paths, std::string& body,
                                           AppendFrame append_frame) {
  std::vector<unsigned char> scratch;
  for (std::size_t i = 0; i < frame_paths.size(); ++i) {
    // Frames are separated by commas, with none before the first, so the builders add the comma
    // that follows the last frame themselves.
    if (i > 0) body.push_back(',');
    if (auto failure = append_frame(frame_paths[i], scratch)) return failure;
  }
  return std::nullopt;
}

}  // namespace

std::string_view frame_media_type(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // Only the last path component is considered. A name with no dot or only a leading dot falls
  // back to JPEG, so ".webp" gives image/jpeg while "a/frame.PNG" gives image/png.
  if (dot == std::string_view::npos || dot == 0) return "image/jpeg";
  std::string extension(name.substr(dot + 1));
  // No other letter lower-cases to the ASCII letters tested here, so ASCII folding is enough.
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension == "webp") return "image/webp";
  if (extension == "png") return "image/png";
  return "image/jpeg";
}

std::optional<core::Failure> append_frame_base64(const std::string& path, std::string& out,
                                                 std::vector<unsigned char>& scratch) {
  if (const int error_number = read_whole_file(path, scratch); error_number != 0) {
    return frame_read_failure(path, error_number);
  }
  // Encodes the frame's bytes from the scratch buffer onto the end of out, so each builder writes
  // its opening text just before the call.
  core::append_base64(std::string_view(reinterpret_cast<const char*>(scratch.data()), scratch.size()), out);
  return std::nullopt;
}

core::Outcome<std::string> claude_request_body(std::string_view model_id,
                                               const std::vector<std::string>& frame_paths,
                                               std::string_view prompt) {
  std::string body = reserved_body(frame_paths, prompt);
  // max_tokens is fixed at 1024, and the image blocks come before the prompt's text block.
  body.append(R"({"max_tokens":1024,"messages":[{"content":[)");
  auto failure = append_frames(frame_paths, body, [&](const std::string& path, auto& scratch) {
    body.append(R"({"source":{"data":")");
    if (auto read_failure = append_frame_base64(path, body, scratch)) return read_failure;
    body.append(R"(","media_type":)");
    append_json_string(frame_media_type(path), body);
    body.append(R"(,"type":"base64"},"type":"image"})");
    return std::optional<core::Failure>{};
  });
  if (failure) return *failure;
  // The comma after the last image is needed only when there were images.
  if (!frame_paths.empty()) body.push_back(',');
  body.append(R"({"text":)");
  append_json_string(prompt, body);
  body.append(R"(,"type":"text"}],"role":"user"}],"model":)");
  append_json_string(model_id, body);
  body.push_back('}');
  return body;
}

core::Outcome<std::string> openai_request_body(std::string_view model_id, std::string_view prompt,
                                               const std::vector<std::string>& frame_paths) {
  std::string body = reserved_body(frame_paths, prompt);
  // For OpenAI the prompt's text block comes first and the images follow, with
  // max_completion_tokens fixed at 8192.
  body.append(R"({"max_completion_tokens":8192,"messages":[{"content":[{"text":)");
  append_json_string(prompt, body);
  body.append(R"(,"type":"text"})");
  if (!frame_paths.empty()) body.push_back(',');
  auto failure = append_frames(frame_paths, body, [&](const std::string& path, auto& scratch) {
    body.append(R"({"image_url":{"url":"data:)");
    // The media type goes into the data URL unescaped, since frame_media_type only returns one of
    // three fixed strings.
    body.append(frame_media_type(path));
    body.append(";base64,");
    if (auto read_failure = append_frame_base64(path, body, scratch)) return read_failure;
    body.append(R"("},"type":"image_url"})");
    return std::optional<core::Failure>{};
  });
  if (failure) return *failure;
  body.append(R"(],"role":"user"}],"model":)");
  append_json_string(model_id, body);
  body.push_back('}');
  return body;
}

}  // namespace quorvella::vision
