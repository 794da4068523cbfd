// Build-time tool: turns every file below a folder into a C++ source that compiles the files
// into the executable as a sorted table of EmbeddedFile records.
//
//   embed_files --function NAME [--brotli] [--include RELATIVE_PATH ...] --output FILE.cpp FOLDER
//
// With --include only the named files are taken, else every file below FOLDER.
// The source defines quorvella::shell::generated::NAME(), returning the records sorted by path.
// With --brotli each file is stored Brotli-compressed. The output is rewritten only when its
// content changes, so an unchanged page does not cause a recompile.

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string function;
  bool brotli = false;
  std::vector<std::string> includes;
  fs::path output;
  fs::path folder;
};

// path is the slash-prefixed relative path and the table's sort key; stored holds the bytes
// written out, compressed or plain.
struct File {
  std::string path;
  std::string stored;
};

// Fails when the file cannot be opened or a read error sets badbit; main therefore treats a
// missing output file as changed.
bool read_whole_file(const fs::path& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool compress(const std::string& plain, std::string& compressed) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  // A bound of zero means BrotliEncoderMaxCompressedSize could not give one, so the input size
  // plus 1024 bytes is tried instead, and compression reports failure if that buffer is too small.
  if (size == 0) size = plain.size() + 1024;
  compressed.resize(size);
  // size goes in as the buffer's capacity and comes back as the compressed length, hence the
  // second resize.
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(compressed.data()))) {
    return false;
  }
  compressed.resize(size);
  return true;
}

void write_literal(std::ostream& out, const std::string& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  constexpr std::size_t per_line = 40;
  // An empty file still gets "" so its array has a definition.
  if (bytes.empty()) out << "\"\"";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A new quoted piece starts every 40 bytes; the compiler joins adjacent literals, so the line
    // breaks do not change the data.
    if (i % per_line == 0) out << (i == 0 ? "\"" : "\"\n    \"");
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // Every byte is written as an \x escape with two hex digits, so NULs, quotes and all other
    // bytes pass unchanged, and the next backslash ends each escape.
    out << "\\x" << digits[byte >> 4] << digits[byte & 0xf];
  }
  if (!bytes.empty()) out << '"';
}

std::string quoted_path(const std::string& path) {
  std::string text = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  return text + '"';
}

std::string generate(const Options& options, const std::vector<File>& files) {
  std::ostringstream out;
  out << "// Generated at build time from the files of an embedded folder; not edited by hand.\n"
      << "#include <array>\n#include <cstdint>\n#include <span>\n\n#include \"shell/embedded_file.h\"\n\n"
      << "namespace quorvella::shell::generated {\nnamespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Arrays are named by their index in the already sorted list, so the table below refers to
    // them in the same order.
    out << "// " << files[i].path << "\nconstexpr char file_" << i << "[] =\n    ";
    write_literal(out, files[i].stored);
    out << ";\n\n";
  }
  out << "const std::uint8_t* bytes(const char* literal) { return reinterpret_cast<const "
         "std::uint8_t*>(literal); }\n\n"
      << "}  // namespace\n\n"
      << "std::span<const EmbeddedFile> " << options.function << "() {\n"
      << "  static const std::array<EmbeddedFile, " << files.size() << "> files{{\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The recorded size is the stored length, so the literal's trailing NUL is not part of the
    // data.
    out << "      {" << quoted_path(files[i].path) << ", {bytes(file_" << i << "), " << files[i].stored.size()
        << "}},\n";
  }
  out << "  }};\n  return files;\n}\n\n}  // namespace quorvella::shell::generated\n";
  return out.str();
}

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--function" && i + 1 < argc) {
      options.function = argv[++i];
    } else if (arg == "--output" && i + 1 < argc) {
      options.output = argv[++i];
    } else if (arg == "--include" && i + 1 < argc) {
      options.includes.emplace_back(argv[++i]);
    } else if (arg == "--brotli") {
      options.brotli = true;
    } else if (options.folder.empty() && !arg.starts_with("--")) {
      options.folder = arg;
    } else {
      // An unknown flag, a flag missing its value at the end, or a second positional argument
      // fails parsing.
      return false;
    }
  }
  return !options.function.empty() && !options.output.empty() && !options.folder.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::cerr
        << "usage: embed_files --function NAME [--brotli] [--include PATH ...] --output FILE.cpp FOLDER\n";
    return 2;
  }
  std::error_code error;
  // With the error_code, a folder that cannot be inspected reads as not a folder instead of
  // throwing.
  if (!fs::is_directory(options.folder, error)) {
    std::cerr << "embed_files: " << options.folder << " is not a folder\n";
    return 1;
  }
  std::vector<File> files;
  for (const auto& entry : fs::recursive_directory_iterator(options.folder)) {
    if (!entry.is_regular_file()) continue;
    // generic_string uses forward slashes, so FOLDER/assets/app.js gives assets/app.js, which is
    // matched against --include as is and stored as /assets/app.js.
    const std::string relative = entry.path().lexically_relative(options.folder).generic_string();
    if (!options.includes.empty() &&
        std::find(options.includes.begin(), options.includes.end(), relative) == options.includes.end()) {
      continue;
    }
    File file;
    file.path = "/" + relative;
    std::string plain;
    if (!read_whole_file(entry.path(), plain)) {
      std::cerr << "embed_files: cannot read " << entry.path() << '\n';
      return 1;
    }
    if (options.brotli) {
      if (!compress(plain, file.stored)) {
        std::cerr << "embed_files: cannot compress " << entry.path() << '\n';
        return 1;
      }
    } else {
      file.stored = std::move(plain);
    }
    files.push_back(std::move(file));
  }
  // The directory walk's order is unspecified, so sorting keeps the output the same from run to
  // run.
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });

  const std::string source = generate(options, files);
  std::string existing;
  // Leaving an unchanged output untouched keeps its timestamp, so nothing that depends on it is
  // rebuilt.
  if (read_whole_file(options.output, existing) && existing == source) return 0;
  // The source goes to a side file that is then renamed over the output, so a failed write leaves
  // the old output in place.
  const fs::path temporary = options.output.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << source;
    if (!out.flush()) {
      std::cerr << "embed_files: cannot write " << temporary << '\n';
      return 1;
    }
  }
  fs::rename(temporary, options.output, error);
  if (error) {
    std::cerr << "embed_files: cannot replace " << options.output << ": " << error.message() << '\n';
    return 1;
  }
  return 0;
}
