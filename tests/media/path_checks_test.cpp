/*
 * Tests three path helpers. check_video_path accepts an absolute path to an existing file, reached
 * directly, through a link or through dot parts, and on refusal quotes the sent text.
 * is_extracted_frame accepts a path only when it resolves to an existing file named
 * frame_<digits>.jpg, directly inside a quorvella-frames- folder, directly inside the resolved
 * temp folder. system_temp_folder returns TMPDIR, or /tmp when TMPDIR is unset or empty. The
 * TMPDIR fixture saves the variable before each test and restores it afterwards, so later tests
 * see it unchanged.
 */
#include "media/path_checks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "media_fixture.h"

namespace quorvella::media {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::write_file;

class CheckVideoPathTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  // The space in the name checks that the path is used as given, not split into words.
  fs::path clip = scratch / "a clip.mp4";
  void SetUp() override { write_file(clip, "bytes"); }
};

TEST_F(CheckVideoPathTest, AbsolutePathOfAnExistingFileIsGivenBackUnchanged) {
  auto checked = check_video_path(clip.string());
  ASSERT_TRUE(checked.ok());
  // Compared with the path exactly as written, so an absolute path to an existing file comes back
  // unaltered.
  EXPECT_EQ(checked.value(), clip);
}

TEST_F(CheckVideoPathTest, LinkToAFileAndDotPartsPass) {
  fs::create_symlink(clip, scratch / "link.mp4");
  EXPECT_TRUE(check_video_path((scratch / "link.mp4").string()).ok());
  // The path steps up out of scratch and back in by scratch's own name, so it passes only if dot
  // parts are resolved.
  EXPECT_TRUE(
      check_video_path((scratch / "." / ".." / scratch.path().filename() / "a clip.mp4").string()).ok());
}

TEST_F(CheckVideoPathTest, RefusalQuotesTheTextExactlyAsSent) {
  fs::create_directory(scratch / "folder.mp4");
  fs::create_symlink(scratch / "gone.mp4", scratch / "dangling.mp4");
  const auto relative = fs::relative(clip, fs::current_path()).string();
  // One case for each kind of refusal: a folder, a missing file, a dangling link, a relative path,
  // a leading or trailing space (which is not trimmed), empty text, a Windows path, and a NUL byte
  // followed by more text.
  const std::string cases[] = {
      (scratch / "folder.mp4").string(),
      (scratch / "missing.mp4").string(),
      (scratch / "dangling.mp4").string(),
      relative,
      " " + clip.string(),
      clip.string() + " ",
      "",
      "a clip.mp4",
      "C:\\clips\\a.mp4",
      clip.string() + std::string(1, '\0') + "tail",
  };
  for (const auto& text : cases) {
    auto checked = check_video_path(text);
    ASSERT_FALSE(checked.ok()) << text;
    // The message repeats the text byte for byte, including a NUL and whatever follows it.
    EXPECT_EQ(checked.error(), "Not a readable video file: " + text);
  }
}

TEST_F(CheckVideoPathTest, EmptyTextGivesTheMessageWithNothingAfterIt) {
  EXPECT_EQ(check_video_path("").error(), "Not a readable video file: ");
}

class IsExtractedFrameTest : public ::testing::Test {
 protected:
  ScratchFolder temp;       // stands in for the system temporary folder
  ScratchFolder elsewhere;  // any other place, e.g. the user's documents
  ToolSettings settings{"", temp.path()};

  // Creates parent folders as needed, so each case can place its file at any depth.
  fs::path make(const fs::path& path) {
    fs::create_directories(path.parent_path());
    write_file(path, "jpeg");
    return path;
  }
  bool accepted(const fs::path& path) { return is_extracted_frame(settings, path.string()); }
};

TEST_F(IsExtractedFrameTest, FrameFileInAFrameFolderOfTheTemporaryFolderIsAccepted) {
  EXPECT_TRUE(accepted(make(temp / "quorvella-frames-5/frame_001.jpg")));
  EXPECT_TRUE(accepted(make(temp / "quorvella-frames-1765000000000000000/frame_1000.jpg")));
  // The part after the folder prefix may be empty; only the file name must carry digits.
  EXPECT_TRUE(accepted(make(temp / "quorvella-frames-/frame_7.jpg")));
}

TEST_F(IsExtractedFrameTest, NamesAndPlacesThatFail) {
  // Each entry breaks the rule in one way: an extra level, a wrong or differently cased folder
  // prefix, a wrong or upper-case extension, a missing or non-digit number, a frame lying loose in
  // temp, the right shape outside temp, or the folder one level too deep.
  const fs::path refused[] = {
      make(temp / "quorvella-frames-5/sub/frame_001.jpg"),
      make(temp / "other-frames-5/frame_001.jpg"),
      make(temp / "Quorvella-frames-5/frame_001.jpg"),
      make(temp / "quorvella-frames-5/frame_001.png"),
      make(temp / "quorvella-frames-5/frame_.jpg"),
      make(temp / "quorvella-frames-5/frame_01.JPG"),
      make(temp / "quorvella-frames-5/FRAME_01.jpg"),
      make(temp / "quorvella-frames-5/frame_1a.jpg"),
      make(temp / "quorvella-frames-5/frame_01.jpeg"),
      make(temp / "quorvella-frames-5/frame_-1.jpg"),
      make(temp / "frame_001.jpg"),
      make(elsewhere / "quorvella-frames-5/frame_001.jpg"),
      make(temp / "deeper/quorvella-frames-5/frame_001.jpg"),
  };
  for (const auto& path : refused) EXPECT_FALSE(accepted(path)) << path;
}

TEST_F(IsExtractedFrameTest, FolderNamedLikeAFrameIsRefused) {
  // create_directories makes frame_002.jpg a folder, and a folder is refused even though its name
  // fits.
  fs::create_directories(temp / "quorvella-frames-5/frame_002.jpg");
  EXPECT_FALSE(accepted(temp / "quorvella-frames-5/frame_002.jpg"));
}

TEST_F(IsExtractedFrameTest, DeletedFrameIsRefused) {
  auto frame = make(temp / "quorvella-frames-5/frame_001.jpg");
  EXPECT_TRUE(accepted(frame));
  fs::remove(frame);
  // Existence is checked on every call, so the same path flips to refused once the file is gone.
  EXPECT_FALSE(accepted(frame));
}

TEST_F(IsExtractedFrameTest, PathsAreComparedAfterResolvingLinksAndDotParts) {
  auto frame = make(temp / "quorvella-frames-5/frame_001.jpg");
  fs::create_directory_symlink(temp.path(), elsewhere / "temp-link");
  // Reaching temp through a link placed elsewhere still resolves inside temp.
  EXPECT_TRUE(accepted(elsewhere / "temp-link/quorvella-frames-5/frame_001.jpg"));
  EXPECT_TRUE(accepted(temp / "quorvella-frames-5/../quorvella-frames-5/./frame_001.jpg"));

  // A frame-like link elsewhere resolves to its target: accepted only when the target is a frame.
  fs::create_directories(elsewhere / "quorvella-frames-9");
  fs::create_symlink(frame, elsewhere / "quorvella-frames-9/frame_001.jpg");
  // The link lies outside temp but resolves to a real frame, so it passes.
  EXPECT_TRUE(accepted(elsewhere / "quorvella-frames-9/frame_001.jpg"));
  auto document = make(elsewhere / "letter.txt");
  fs::create_symlink(document, temp / "quorvella-frames-5/frame_002.jpg");
  // The link has a frame's name inside a frame folder, but it resolves to a document outside temp,
  // so it fails.
  EXPECT_FALSE(accepted(temp / "quorvella-frames-5/frame_002.jpg"));
}

TEST_F(IsExtractedFrameTest, TemporaryFolderGivenThroughALinkOrWithATrailingSlashStillMatches) {
  auto frame = make(temp / "quorvella-frames-5/frame_001.jpg");
  fs::create_directory_symlink(temp.path(), elsewhere / "temp-link");
  settings.temp_folder = elsewhere / "temp-link";
  EXPECT_TRUE(accepted(frame));
  // A trailing slash on the temp folder must not change the comparison.
  settings.temp_folder = temp.path().string() + "/";
  EXPECT_TRUE(accepted(frame));
}

TEST_F(IsExtractedFrameTest, MissingTemporaryFolderRefusesEveryPath) {
  auto frame = make(temp / "quorvella-frames-5/frame_001.jpg");
  settings.temp_folder = temp / "missing";
  // With temp_folder missing, no path can resolve inside it.
  EXPECT_FALSE(accepted(frame));
}

TEST_F(IsExtractedFrameTest, EmptyTextAndNulByteAreRefused) {
  auto frame = make(temp / "quorvella-frames-5/frame_001.jpg");
  EXPECT_FALSE(is_extracted_frame(settings, ""));
  // A trailing NUL is refused even though the text before it names a real frame.
  EXPECT_FALSE(is_extracted_frame(settings, frame.string() + std::string(1, '\0')));
}

class SystemTempFolderTest : public ::testing::Test {
 protected:
  // Left empty when TMPDIR was unset, so TearDown unsets the variable rather than setting it to an
  // empty value.
  std::optional<std::string> saved;
  void SetUp() override {
    if (const char* value = std::getenv("TMPDIR")) saved = value;
  }
  void TearDown() override {
    if (saved) {
      ::setenv("TMPDIR", saved->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
};

TEST_F(SystemTempFolderTest, TmpdirWhenSetElseSlashTmp) {
  ::setenv("TMPDIR", "/var/tmp/not-there", 1);
  // TMPDIR is returned as it is, even when that folder doesn't exist.
  EXPECT_EQ(system_temp_folder(), fs::path("/var/tmp/not-there"));
  ::setenv("TMPDIR", "", 1);
  // An empty TMPDIR is treated like an unset one.
  EXPECT_EQ(system_temp_folder(), fs::path("/tmp"));
  ::unsetenv("TMPDIR");
  EXPECT_EQ(system_temp_folder(), fs::path("/tmp"));
}

}  // namespace
}  // namespace quorvella::media
