// Benchmark driver for one frame analysis against a loopback HTTPS stand-in.
//
//   analysis_bench prepare DIR   120 frames of 1600x900 sampled from a generated clip, and
//                                DIR/frames.bin holding the same bytes back to back
//   analysis_bench serve DIR     the stand-in provider (runs until killed); its address and
//                                certificate go to DIR/url and DIR/ca.pem, body sizes to DIR/received
//   analysis_bench analyze DIR   one analyze_frames call for the prepared frames
//
// The stand-in runs in its own process and throws the body away as it arrives, so the analysing
// process's time and peak memory are the host's alone.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "media/commands.h"
#include "media/tool_settings.h"
#include "vision/commands.h"
#include "vision/key_store.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvella;

// The generated clip runs this many seconds at one frame per second, and prepare keeps at most
// this many extracted frames.
constexpr std::size_t frame_count = 120;

// Reads in binary mode so frame bytes and the url and certificate texts come back unchanged.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Collects every file one folder below DIR/temp and sorts the paths, because directory iteration
// order is unspecified and the analysis should see the frames in a stable order.
std::vector<std::string> prepared_frames(const fs::path& dir) {
  std::vector<std::string> frames;
  for (const auto& folder : fs::directory_iterator(dir / "temp")) {
    for (const auto& file : fs::directory_iterator(folder.path())) frames.push_back(file.path().string());
  }
  std::sort(frames.begin(), frames.end());
  return frames;
}

// Generates the clip with ffmpeg, samples it once a second through the host's own extract_frames,
// trims the list to frame_count and writes frames.bin as the concatenation of the kept frames.
int prepare(const fs::path& dir) {
  fs::create_directories(dir / "temp");
  const fs::path clip = dir / "clip.mp4";
  // Moving noise keeps the JPEG frames about as large as real footage.
  const std::string command =
      "ffmpeg -loglevel error -y -f lavfi -i 'testsrc2=size=1600x900:rate=1,noise=alls=25:allf=t+u' -t " +
      std::to_string(frame_count) + " -c:v libx264 -preset ultrafast -qp 10 -pix_fmt yuv420p '" +
      clip.string() + "'";
  if (std::system(command.c_str()) != 0) return 1;

  // Both folders point inside DIR so the extracted frames land under DIR/temp, where
  // prepared_frames looks for them later.
  const media::ToolSettings tools{.sidecar_folder = dir, .temp_folder = dir / "temp"};
  auto listed = media::extract_frames(tools, clip.string(), 1.0);
  if (!listed) {
    std::cerr << listed.error() << '\n';
    return 1;
  }
  // The extraction answer is a JSON array of frame paths; any frame past frame_count is deleted
  // from disk as well as from the list, so a run that yields 121 frames removes the one at index
  // 120.
  auto frames = nlohmann::json::parse(listed.value().text).get<std::vector<std::string>>();
  for (std::size_t i = frame_count; i < frames.size(); ++i) fs::remove(frames[i]);
  frames.resize(std::min(frames.size(), frame_count));

  // total sums the frames' file sizes, so it should match the length of frames.bin.
  std::ofstream all(dir / "frames.bin", std::ios::binary);
  std::uintmax_t total = 0;
  for (const auto& frame : frames) {
    all << read_text(frame);
    total += fs::file_size(frame);
  }
  std::cout << frames.size() << " frames, " << total << " bytes\n";
  return 0;
}

// A stand-in Claude endpoint: one request per connection, the body counted and dropped.
int serve(const fs::path& dir) {
  const std::string make_certificate =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
      (dir / "key.pem").string() + "' -out '" + (dir / "ca.pem").string() + "' 2>/dev/null";
  if (std::system(make_certificate.c_str()) != 0) return 1;

  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  if (SSL_CTX_use_certificate_file(context.get(), (dir / "ca.pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(context.get(), (dir / "key.pem").c_str(), SSL_FILETYPE_PEM) != 1) {
    ERR_print_errors_fp(stderr);
    return 1;
  }

  // The address is zeroed, so the port is 0 and the kernel picks a free one; getsockname then
  // reads the chosen port back into address.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 8) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("listen");
    return 1;
  }
  // No trailing newline is written, because analyze uses the file's whole text as the base URL.
  std::ofstream(dir / "url") << "https://127.0.0.1:" << ntohs(address.sin_port);

  // A fixed model answer with the four fields of the expected result, wrapped below in a content
  // list of one text block.
  const std::string answer =
      R"({"title":"Test pattern with noise","description":"Colour bars.","keywords":["test"],"locationGuess":null})";
  const std::string reply_body =
      nlohmann::json{{"content", {{{"type", "text"}, {"text", answer}}}}, {"role", "assistant"}}.dump();
  // Content-Length and Connection: close let the client end its read after this one reply.
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                            std::to_string(reply_body.size()) + "\r\nConnection: close\r\n\r\n" + reply_body;

  std::vector<char> buffer(1 << 16);
  for (;;) {
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is simply retried.
    if (connection < 0) continue;
    SSL* tls = SSL_new(context.get());
    SSL_set_fd(tls, connection);
    if (SSL_accept(tls) == 1) {
      std::string head;
      std::size_t body_seen = 0;
      std::size_t content_length = 0;
      bool head_done = false;
      // Bytes gather in head until the blank line; the bytes after it count as body, so a first
      // read of 1000 bytes whose blank line starts at offset 196 gives body_seen = 1000 - 196 - 4
      // = 800.
      for (;;) {
        const int count = SSL_read(tls, buffer.data(), static_cast<int>(buffer.size()));
        if (count <= 0) break;
        if (!head_done) {
          head.append(buffer.data(), static_cast<std::size_t>(count));
          const auto end = head.find("\r\n\r\n");
          if (end == std::string::npos) continue;
          head_done = true;
          std::string lower = head.substr(0, end);
          std::transform(lower.begin(), lower.end(), lower.begin(),
                         [](unsigned char c) { return std::tolower(c); });
          const auto field = lower.find("content-length:");
          // 15 is the length of "content-length:"; without that field content_length stays 0 and
          // the loop stops right after the head.
          if (field != std::string::npos) content_length = std::stoull(lower.substr(field + 15));
          body_seen = head.size() - end - 4;
          head.clear();
        } else {
          body_seen += static_cast<std::size_t>(count);
        }
        // Stopping once the whole body is counted matters, since the client sends nothing more
        // until it gets the reply.
        if (head_done && body_seen >= content_length) break;
      }
      SSL_write(tls, reply.data(), static_cast<int>(reply.size()));
      SSL_shutdown(tls);
      // One line per answered connection with the body size that arrived.
      std::ofstream(dir / "received", std::ios::app) << body_seen << '\n';
    }
    SSL_free(tls);
    ::close(connection);
  }
}

// A key store that answers every read with the same fixed key and reports success for writes and
// removals without keeping anything.
class BenchKeys : public vision::KeyStore {
 public:
  core::Outcome<std::optional<std::string>> read(std::string_view) override {
    return std::optional<std::string>{"sk-bench"};
  }
  core::Outcome<vision::Stored> write(std::string_view, std::string_view) override {
    return vision::Stored{};
  }
  core::Outcome<vision::Stored> remove(std::string_view) override { return vision::Stored{}; }
};

int analyze(const fs::path& dir) {
  vision::VisionServices services;
  services.anthropic_base_url = read_text(dir / "url");
  services.http.trusted_roots_pem = read_text(dir / "ca.pem");
  services.keys = std::make_shared<BenchKeys>();
  const media::ToolSettings tools{.sidecar_folder = dir, .temp_folder = dir / "temp"};

  auto result = vision::analyze_frames(services, tools, prepared_frames(dir), "claude-haiku", 20,
                                       {"aerial shot", "natural lighting"}, "Plain words.");
  if (!result) {
    std::cerr << result.error() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: analysis_bench prepare|serve|analyze DIR\n";
    return 2;
  }
  const std::string mode = argv[1];
  // Made absolute so the paths handed to ffmpeg, openssl and the frame tools do not depend on the
  // working directory.
  const fs::path dir = fs::absolute(argv[2]);
  if (mode == "prepare") return prepare(dir);
  if (mode == "serve") return serve(dir);
  if (mode == "analyze") return analyze(dir);
  std::cerr << "unknown mode: " << mode << '\n';
  return 2;
}
