#include "shell/file_filters.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "shell/dropped_files.h"

namespace quorvella::shell {
namespace {

TEST(FileFilters, PatternsIgnoreLetterCase) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"mp4", "*.[mM][pP]4"},    {"MOV", "*.[mM][oO][vV]"}, {".mkv", "*.[mM][kK][vV]"}, {"*", "*"}, {"", "*"},
      {"a[1]", "*.[aA][[]1[]]"},
  };
  for (const auto& [extension, pattern] : cases) EXPECT_EQ(case_insensitive_pattern(extension), pattern);
}

TEST(FileFilters, TheToolkitShowsCameraFileNamesInAnyCase) {
  GtkFileFilter* filter = gtk_file_filter_new();
  g_object_ref_sink(filter);
  for (const char* extension : {"mp4", "mov", "mkv", "avi", "mxf"}) {
    gtk_file_filter_add_pattern(filter, case_insensitive_pattern(extension).c_str());
  }
  auto shows = [filter](const char* name) {
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    return gtk_file_filter_filter(filter, &info) != FALSE;
  };
  for (const char* name : {"CLIP.MP4", "clip.mp4", "Take.Mov", "a.MXF", "b.avi"})
    EXPECT_TRUE(shows(name)) << name;
  for (const char* name : {"clip.mp3", "notes.txt", "mp4"}) EXPECT_FALSE(shows(name)) << name;
  g_object_unref(filter);
}

TEST(DroppedFiles, LocalFileUrisBecomePaths) {
  EXPECT_EQ(paths_from_uris({"file:///home/u/My%20Clips/A.MP4", "https://example.com/a.mp4",
                             "file:///tmp/%C3%A9t%C3%A9.mov", "not a uri"}),
            (std::vector<std::string>{"/home/u/My Clips/A.MP4", "/tmp/été.mov"}));
  EXPECT_TRUE(paths_from_uris({}).empty());
}

TEST(DroppedFiles, PageEventsCarryPathsOnDropOnly) {
  EXPECT_EQ(drag_event_json("enter"), R"({"type":"enter"})");
  EXPECT_EQ(drag_event_json("leave"), R"({"type":"leave"})");
  EXPECT_EQ(drag_event_json("drop", {"/a \"b\".mp4", "/c.mov"}),
            R"({"type":"drop","paths":["/a \"b\".mp4","/c.mov"]})");
  EXPECT_EQ(drag_event_json("drop"), R"({"type":"drop","paths":[]})");
  EXPECT_EQ(drag_event_json("drop", {"/bad\xff.mp4"}),
            "{\"type\":\"drop\",\"paths\":[\"/bad\xef\xbf\xbd.mp4\"]}");
}

}  // namespace
}  // namespace quorvella::shell
