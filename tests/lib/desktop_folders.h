#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quorvella::host::testing {

// A throw-away desktop: HOME and the XDG folders under one temporary folder, so the default
// handler lookup sees only what a test puts there. Set up before the first desktop lookup of
// the process, which caches what it finds.
class DesktopFolders {
 public:
  DesktopFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvella-desktop-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    for (const char* folder : {"home", "data/applications", "config", "data-dirs", "config-dirs"}) {
      std::filesystem::create_directories(root_ / folder);
    }
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ / "data-dirs").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ / "config-dirs").c_str(), 1);
  }
  ~DesktopFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  DesktopFolders(const DesktopFolders&) = delete;
  DesktopFolders& operator=(const DesktopFolders&) = delete;

  // Registers a handler for mailto: links that writes the link it is given into `record`.
  void install_mail_recorder(const std::filesystem::path& record) const {
    const auto script = root_ / "record-link.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << record.string() << ".part\"\nmv \""
                          << record.string() << ".part\" \"" << record.string() << "\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::ofstream(root_ / "data/applications/quorvella-test-mail.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test mail\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/mailto;\nNoDisplay=true\n";
    std::ofstream(root_ / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=quorvella-test-mail.desktop\n";
  }

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace quorvella::host::testing
