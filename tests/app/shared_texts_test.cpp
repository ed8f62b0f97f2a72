// The texts both windows and vobix-export share: the window's title, the
// rule for which web addresses may be opened, and the export summaries.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/dialog_texts.h"
#include "app/export_job.h"
#include "app/window_texts.h"

namespace vobix {
namespace {

// The name shown is what follows the last separator, so "/home/ann/VobixNotes.dat" gives
// "VobixNotes.dat". A path ending in a separator leaves nothing there, and the whole path is shown
// instead. Bytes outside ASCII must come through unchanged.
TEST(WindowTitle, NameOnlyForAFileTheUserNamed) {
  struct Case {
    // When false, the path has no effect on the title, whether it is empty or not.
    bool openedDirectly;
    std::string_view file;
    std::string_view title;
  };
  const Case cases[] = {
      {false, "/home/ann/VobixNotes.dat", "Vobix! Viewer"},
      {false, "", "Vobix! Viewer"},
      {true, "/home/ann/VobixNotes.dat", "Vobix! Viewer - VobixNotes.dat"},
      {true, "VobixNotes.dat", "Vobix! Viewer - VobixNotes.dat"},
      {true, "/home/ann/Zo\xC3\xAB.dat", "Vobix! Viewer - Zo\xC3\xAB.dat"},
      // No name of its own: the whole path.
      {true, "/home/ann/notes/", "Vobix! Viewer - /home/ann/notes/"},
#ifdef _WIN32
      {true, "C:\\Users\\Ann\\VobixNotes.dat", "Vobix! Viewer - VobixNotes.dat"},
      {true, "C:\\Users\\Ann\\", "Vobix! Viewer - C:\\Users\\Ann\\"},
#else
      // A backslash is part of a name on POSIX systems.
      {true, "/home/ann/a\\b.dat", "Vobix! Viewer - a\\b.dat"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file));
    EXPECT_EQ(WindowTitle(c.openedDirectly, c.file), c.title);
  }
}

TEST(IsWebAddress, OnlyHttpAndHttps) {
  struct Case {
    std::string_view address;
    bool web;
  };
  const Case cases[] = {
      {kDefaultMakerSite, true},
      {kDefaultHotSyncDownload, true},
      {"http://www.tarnwick.example/", true},
      {"HTTPS://www.tarnwick.example/", true},
      {"Http://www.tarnwick.example", true},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"javascript:alert(1)", false},
      {"ftp://ftp.tarnwick.example/", false},
      {"https:", false},
      {"http:/www.tarnwick.example", false},
      {" https://www.tarnwick.example/", false},
      {"www.tarnwick.example", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address));
    EXPECT_EQ(IsWebAddress(c.address), c.web);
  }
}

// Both wordings come from one tally but differ on failures: the window prints "0 failed", while
// the tool leaves out a zero count. One written file is enough for "finished"; with none written
// and a failure, the window says "failed".
TEST(ExportSummaries, WindowAndToolWordTheSameCounts) {
  struct Case {
    // Rows name only the counts they need, and the rest keep their defaults. The names must follow
    // the order in which the struct declares them.
    ExportTally tally;
    // Reaches the window's summary only; the tool's text for the cancelled row therefore has no
    // "interrupted".
    bool cancelled;
    // Goes on a second line of the window's text; when empty, no line break is added either.
    std::string_view firstFailure;
    std::string_view window;
    std::string_view tool;  // with 3 notes, not interrupted
  };
  const Case cases[] = {
      {{.written = 1}, false, "", "Export finished: 1 file written, 0 failed", "3 notes, 1 file written"},
      {{.written = 24, .withoutBitmap = 1}, false, "",
       "Export finished: 24 files written, 0 failed, 1 note without a bitmap",
       "3 notes, 24 files written, 1 note without a bitmap"},
      {{.written = 2, .failed = 2, .withoutBitmap = 2}, false, "/out/Vobix!_3.png: Disk full",
       "Export finished: 2 files written, 2 failed, 2 notes without a bitmap\n/out/Vobix!_3.png: Disk full",
       "3 notes, 2 files written, 2 failed, 2 notes without a bitmap"},
      {{.written = 0, .failed = 1}, false, "/out: Is a directory",
       "Export failed: 0 files written, 1 failed\n/out: Is a directory", "3 notes, 0 files written, 1 failed"},
      // The window counts a folder that failed beside the files.
      {{.written = 0, .folderFailed = true}, false, "Folder \"/out\": Permission denied",
       "Export failed: 0 files written, 1 failed\nFolder \"/out\": Permission denied", "3 notes, 0 files written"},
      {{.written = 5}, true, "", "Export cancelled: 5 files written, 0 failed", "3 notes, 5 files written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window));
    EXPECT_EQ(ExportAllSummary(ExportAllOutcome{c.tally, c.cancelled, std::string(c.firstFailure)}), c.window);
    EXPECT_EQ(ExportRunSummary(3, c.tally, false), c.tool);
  }
  // The interruption is worded last, after the counts, and a single note takes the singular.
  EXPECT_EQ(ExportRunSummary(1, ExportTally{.written = 1}, true), "1 note, 1 file written, interrupted");
  // The folder row above spells out this same text by hand, so a change of wording has to be made
  // in both places.
  EXPECT_EQ(FolderFailure("/out", "Permission denied"), "Folder \"/out\": Permission denied");
}

}  // namespace
}  // namespace vobix
