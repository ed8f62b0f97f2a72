// The change watch against HotSyncs that rewrite the note file in place,
// files that come late, and things at the note path that are no file. The
// settling is timed by a clock the test moves.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/app_strings.h"
#include "app/commands.h"
#include "app/outcome_messages.h"
#include "notedb/load_status.h"
#include "tests/app/app_world.h"

namespace vobix {
namespace {

using testing::AppWorld;
using testing::SetMtime;
using testing::WriteText;
using Strings = std::vector<std::string>;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Eight notes on show from a user's note file, watched with an 800 ms settle
// interval on the test's clock.
struct Watching : AppWorld {
  static constexpr int kSettleMs = 800;
  std::int64_t now = 0;
  std::string file = noteFile("u0");
  long long mtime = kT0;
  std::string rewrite;  // what a test writes over the file

  Watching() {
    writeUsers({{"u0", false}});
    writeNotes(file, {1, 2, 3, 4, 5, 6, 7, 8});
    writeRegistryFor("u0");
    profile.values[testing::FakeProfileStore::Key("Watch", "SettleMs")] = kSettleMs;
    app.SetClock([this] { return now; });
    app.InitInstanceBeforeWindow();
    app.InitInstanceAfterWindow();
    app.SelectNote(7);  // End: " Note 8 Of 8 "
  }
  // Idle calls every `step` ms for `ms` ms.
  void idle(int ms, int step = 50) {
    for (int t = 0; t <= ms; t += step) {
      app.OnIdle(0);
      app.OnIdle(1);
      now += step;
    }
  }
  // Writes bytes over the file in place (no new file), stamped one second on.
  void writeInPlace(const std::string& bytes, bool truncate) {
    std::FILE* f = std::fopen(file.c_str(), truncate ? "wb" : "ab");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_TRUE(SetMtime(file, ++mtime, 0));
  }
  std::string notesBytes(const std::vector<int>& ids) {
    const std::string scratch = dir / "scratch.pdb";
    writeNotes(scratch, ids);
    return ReadBytes(scratch);
  }
};

TEST(WatchSettle, InPlaceRewriteWithAPauseKeepsTheNoteAndSaysNothing) {
  Watching w;
  ASSERT_EQ(w.app.GetSettleInterval(), Watching::kSettleMs);
  const std::string bytes = w.notesBytes({1, 2, 3, 4, 5, 6, 7, 8});
  w.writeInPlace(bytes.substr(0, bytes.size() / 2), true);
  w.idle(400);  // the writer's pause
  EXPECT_EQ(w.window.repaints, 0) << "a half-written file is not loaded";
  w.writeInPlace(bytes.substr(bytes.size() / 2), false);
  w.idle(Watching::kSettleMs + 100);
  EXPECT_EQ(w.window.repaints, 1);
  EXPECT_EQ(w.messages.messages(), Strings{});
  EXPECT_EQ(w.app.CurrentNoteIndex(), 7);
  EXPECT_EQ(w.app.NoteCount(), 8);
}

TEST(WatchSettle, SmallChunksOverTwoSecondsAreLoadedOnceWhenDone) {
  Watching w;
  const std::string bytes = w.notesBytes({1, 2, 3, 4, 5, 6, 7, 8});
  const std::size_t chunk = bytes.size() / 20 + 1;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    w.writeInPlace(bytes.substr(at, chunk), at == 0);
    w.idle(100);
  }
  EXPECT_EQ(w.window.repaints, 0);
  w.idle(Watching::kSettleMs);
  EXPECT_EQ(w.window.repaints, 1);
  EXPECT_EQ(w.messages.messages(), Strings{});
  EXPECT_EQ(w.app.CurrentNoteIndex(), 7);
}

TEST(WatchSettle, RewriteWithoutTheNoteOnShowSaysSoOnce) {
  Watching w;
  const std::string bytes = w.notesBytes({1, 2, 3, 4, 5, 6, 7});
  w.writeInPlace(bytes.substr(0, 100), true);
  w.idle(300);
  w.writeInPlace(bytes.substr(100), false);
  w.idle(3000);
  EXPECT_EQ(w.messages.messages(), Strings{std::string(kNoteDeleted)});
  EXPECT_EQ(w.app.CurrentNoteIndex(), 0);
  EXPECT_EQ(w.window.repaints, 1);
}

// A notification starts a waiting change's interval again only when the
// note file itself moved on; a sync tool writing other files into the folder
// holds nothing back.
TEST(WatchSettle, OnlyAChangeToTheNoteFileStartsTheIntervalAgain) {
  struct Case {
    const char* name;
    std::function<void(Watching&)> touch;
    bool restarts;
  };
  const Case cases[] = {
      {"another file in the folder written",
       [](Watching& w) { WriteText(w.dir / "users/u0/Vobix/other.pdb", "sync"); }, false},
      {"nothing changed at all", [](Watching&) {}, false},
      {"the note file grew", [](Watching& w) { w.writeInPlace("more", false); }, true},
      {"the note file rewritten, same size", [](Watching& w) { w.writeInPlace(w.rewrite, true); }, true},
      {"another file renamed to its name, same size and time",
       [](Watching& w) {
         const std::string other = w.dir / "users/u0/Vobix/next.pdb";
         WriteText(other, w.rewrite);
         ASSERT_TRUE(SetMtime(other, w.mtime, 0));
         ASSERT_EQ(std::rename(other.c_str(), w.file.c_str()), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watching w;
    EXPECT_EQ(w.app.MsUntilNextCheck(), -1);
    w.rewrite = w.notesBytes({1, 2, 3, 4, 5, 6, 7, 8});
    w.writeInPlace(w.rewrite, true);
    w.app.OnIdle(0);
    EXPECT_EQ(w.app.MsUntilNextCheck(), Watching::kSettleMs);
    w.now += 700;
    c.touch(w);
    w.app.NoteFileTouched();
    w.now += 700;
    w.app.OnIdle(0);
    EXPECT_EQ(w.window.repaints, c.restarts ? 0 : 1);
    if (!c.restarts) continue;
    EXPECT_EQ(w.app.MsUntilNextCheck(), 100);
    w.now += 100;
    w.app.OnIdle(0);
    EXPECT_EQ(w.window.repaints, 1);
    EXPECT_EQ(w.app.MsUntilNextCheck(), -1);
  }
}

// Files written into the note file's folder every 300 ms, with a
// notification each time, while a finished HotSync waits to settle: it is on
// show one settle interval after it ended.
TEST(WatchSettle, ASyncToolBusyInTheFolderHoldsTheReloadBackNoLonger) {
  Watching w;
  w.writeInPlace(w.notesBytes({1, 2, 3, 4, 5, 6, 7}), true);
  const std::int64_t written = w.now;
  std::int64_t shown = -1;
  for (int t = 0; t <= 6000 && shown < 0; t += 50) {
    if (t % 300 == 0) {
      WriteText(w.dir / ("users/u0/Vobix/part" + std::to_string(t)), "x");
      w.app.NoteFileTouched();
    }
    w.app.OnIdle(0);
    if (w.window.repaints > 0) shown = w.now;
    w.now += 50;
  }
  EXPECT_GE(shown - written, Watching::kSettleMs);
  EXPECT_LE(shown - written, Watching::kSettleMs + 50);
  EXPECT_EQ(w.app.NoteCount(), 7);
}

// After a load that could not open the note file, the file put back in its
// place is loaded, though it carries the very time recorded before.
TEST(WatchSettle, ANoteFilePutBackAfterAFailedOpenIsLoaded) {
  for (const char* kind : {"fifo", "folder", "link to /dev/null"}) {
    SCOPED_TRACE(kind);
    Watching w;
    const std::string k = kind;
    const std::string aside = w.file + ".aside";
    ASSERT_EQ(std::rename(w.file.c_str(), aside.c_str()), 0);
    if (k == "fifo") {
      ASSERT_EQ(::mkfifo(w.file.c_str(), 0600), 0);
    } else if (k == "folder") {
      ASSERT_EQ(::mkdir(w.file.c_str(), 0700), 0);
    } else {
      ASSERT_EQ(::symlink("/dev/null", w.file.c_str()), 0);
    }
    w.idle(2000);
    ASSERT_EQ(w.messages.messages().size(), 2u) << "the open message, then the note is gone";
    ASSERT_EQ(w.app.NoteCount(), 0);
    std::filesystem::remove_all(w.file);
    ASSERT_EQ(std::rename(aside.c_str(), w.file.c_str()), 0);
    w.idle(2000);
    EXPECT_EQ(w.app.NoteCount(), 8);
    EXPECT_EQ(w.app.CurrentNoteIndex(), 0);
    EXPECT_EQ(w.messages.messages().size(), 2u) << "nothing more to say";
    EXPECT_FALSE(w.app.CurrentFileAbsent());
    EXPECT_EQ(w.window.repaints, 2);
  }
}

// A window that notes how many messages had been shown when it was
// repainted.
struct OrderWindow final : MainWindow {
  explicit OrderWindow(const CollectingMessageSink& m) : messages(m) {}
  void RepaintNow() override { shownAtRepaint.push_back(messages.messages().size()); }
  const CollectingMessageSink& messages;
  std::vector<std::size_t> shownAtRepaint;
};

// A reload that has something to say repaints the window first, so that the
// box finds the window (and its note pane) showing what it speaks of.
TEST(WatchSettle, TheWindowShowsTheReloadBeforeAMessageOpens) {
  struct Case {
    const char* name;
    std::vector<int> ids;
    int version;
    std::string said;
    int index;  // the note on show under the box
  };
  const Case cases[] = {
      {"the note on show deleted", {1, 2, 3, 4, 5, 6, 7}, 32, std::string(kNoteDeleted), 0},
      {"records too old", {1, 2, 3, 4, 5, 6, 7, 8}, 31, LoadStatusText(LOAD_TOO_OLD), -1},
      {"the note on show moved, nothing to say", {9, 1, 2, 3, 4, 5, 6, 7, 8}, 32, "", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watching w;
    OrderWindow window(w.messages);
    w.app.SetMainWindow(&window);
    AppWorld::writeNotes(w.file, c.ids, w.mtime + 5, c.version);
    w.idle(Watching::kSettleMs + 100);
    EXPECT_EQ(window.shownAtRepaint, std::vector<std::size_t>{0}) << "one repaint, before any message";
    EXPECT_EQ(w.app.CurrentNoteIndex(), c.index);
    EXPECT_EQ(w.messages.messages(), c.said.empty() ? Strings{} : Strings{c.said});
    w.app.SetMainWindow(nullptr);
  }
}

// A FIFO, a device or a folder at the note path: "cannot be opened" once per
// thing put there, never once per idle call.
TEST(WatchSettle, NoRegularFileAtTheNotePathIsReportedOncePerChange) {
  const std::string cannotOpen = "Cannot Open Vobix Image File \"";
  for (const char* kind : {"fifo", "/dev/zero", "/dev/null", "link to /dev/zero", "folder"}) {
    SCOPED_TRACE(kind);
    Watching w;
    const std::string k = kind;
    ASSERT_EQ(::unlink(w.file.c_str()), 0);
    if (k == "fifo") {
      ASSERT_EQ(::mkfifo(w.file.c_str(), 0600), 0);
    } else if (k == "folder") {
      ASSERT_EQ(::mkdir(w.file.c_str(), 0700), 0);
    } else {
      ASSERT_EQ(::symlink(k == "/dev/null" ? "/dev/null" : "/dev/zero", w.file.c_str()), 0);
    }
    w.idle(5000);
    ASSERT_EQ(w.messages.messages().size(), 2u) << "the open message, then the note on show is gone";
    EXPECT_EQ(w.messages.messages()[0], cannotOpen + w.file + "\"");
    EXPECT_EQ(w.messages.messages()[1], kNoteDeleted);
    EXPECT_EQ(w.app.NoteCount(), 0);
    EXPECT_TRUE(w.app.CurrentFileAbsent());
    // Starting over on it: the start-up load says it once, the watch never.
    w.messages.clear();
    w.app.ReloadNotes();
    w.idle(5000);
    EXPECT_EQ(w.messages.messages().size(), 1u);

    // The note file comes back: loaded without a word.
    std::filesystem::remove_all(w.file);
    w.writeNotes(w.file, {1, 2}, w.mtime + 10);
    w.idle(2000);
    EXPECT_EQ(w.messages.messages().size(), 1u);
    EXPECT_EQ(w.app.NoteCount(), 2);
    EXPECT_FALSE(w.app.CurrentFileAbsent());
  }
}

TEST(WatchSettle, AnotherFifoInThePlaceOfOneIsAChange) {
  Watching w;
  ASSERT_EQ(::unlink(w.file.c_str()), 0);
  ASSERT_EQ(::mkfifo(w.file.c_str(), 0600), 0);
  w.idle(2000);
  EXPECT_EQ(w.messages.messages().size(), 2u);
  const std::string other = w.dir / "other-fifo";
  ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
  ASSERT_EQ(::rename(other.c_str(), w.file.c_str()), 0);
  w.idle(2000);
  EXPECT_EQ(w.messages.messages().size(), 3u) << "no note was on show: the open message alone";
}

// The current note file is missing: nothing is said, and the file is loaded
// once it is there, whatever folders had to be made first.
TEST(WatchSettle, AMissingNoteFileIsLoadedWhenItAppears) {
  struct Case {
    const char* name;
    bool folderGone;
  };
  for (const Case& c : {Case{"file deleted", false}, Case{"folder deleted and made again", true}}) {
    SCOPED_TRACE(c.name);
    Watching w;
    std::filesystem::remove_all(c.folderGone ? w.userDir("u0") : w.file);
    w.idle(3000);
    EXPECT_EQ(w.messages.messages(), Strings{});
    EXPECT_TRUE(w.app.CurrentFileAbsent());
    EXPECT_EQ(w.app.NoteCount(), 8) << "the notes on show stay until the file is back";
    w.writeNotes(w.file, {1, 2, 3, 4, 5, 6, 7, 8}, w.mtime + 10);
    w.idle(2000);
    EXPECT_EQ(w.messages.messages(), Strings{});
    EXPECT_EQ(w.window.repaints, 1);
    EXPECT_EQ(w.app.CurrentNoteIndex(), 7);
  }
}

TEST(WatchSettle, LastSyncPathIntoAFolderNotMadeYet) {
  // No install-aide library: the last synchronised file is the current one.
  AppWorld w;
  std::filesystem::remove(w.home() + "InstAide.dll");
  const std::string file = w.dir / "later/Palm/u0/Vobix/VobixDB.pdb";
  w.writeRegistry({file, w.home(), AppWorld::kDir, AppWorld::kFile});
  w.app.InitInstanceBeforeWindow();
  w.app.InitInstanceAfterWindow();
  ASSERT_EQ(w.app.GetCurrentFile(), file);
  ASSERT_EQ(w.messages.messages().size(), 1u) << "the start-up load's open message";
  for (int i = 0; i < 10; ++i) w.app.OnIdle(i % 2);
  EXPECT_EQ(w.messages.messages().size(), 1u);
  EXPECT_TRUE(w.app.CurrentFileAbsent());
  AppWorld::writeNotes(file, {5, 6});
  w.app.OnIdle(0);
  EXPECT_EQ(w.app.NoteCount(), 2);
  EXPECT_EQ(w.messages.messages().size(), 1u);
  EXPECT_EQ(w.window.repaints, 1);
}

}  // namespace
}  // namespace vobix

namespace vobix {
namespace {

// The store's load, except that while `held` the file counts as held by
// another process without sharing (as a HotSync holds it on Windows). Each
// call's wait is noted.
struct HeldFile {
  bool held = false;
  std::vector<int> waits;
  void install(CVobixViewerApp& app) {
    CVobixViewerAppTestAccess::SetLoad(app, [this](CVobixDatabase& db, const std::string& path, int waitMs) {
      waits.push_back(waitMs);
      if (!held) return db.Load(path);
      LoadResult busy;
      busy.failure = LoadResult::Failure::kBusy;
      busy.error = EBUSY;
      return busy;
    });
  }
};

bool PaneSaysBusy(const CVobixViewerApp& app) {
  return NotePaneText(app).find(kNoteFileBusy) != std::string::npos;
}

// A HotSync rewrites the file, adding a note before the one on show, and
// holds it for a long while: busy, not changed. Nothing is loaded and
// nothing said while it is held; the window says "busy" after
// kBusyShownMs; once let go, the file is loaded with the same note on show.
TEST(WatchBusy, AFileHeldByAnotherIsBusyNotChanged) {
  Watching w;
  HeldFile file;
  file.install(w.app);
  file.held = true;
  w.writeInPlace(w.notesBytes({1, 2, 9, 3, 4, 5, 6, 7, 8}), true);
  w.idle(Watching::kSettleMs + CVobixViewerApp::kBusyShownMs - 500);
  EXPECT_EQ(w.window.repaints, 0);
  EXPECT_EQ(w.messages.messages(), Strings{});
  EXPECT_EQ(w.app.NoteCount(), 8);
  EXPECT_EQ(w.app.CurrentNoteIndex(), 7);
  EXPECT_FALSE(PaneSaysBusy(w.app));
  // Tried again soon, and never waited for: the window stays live.
  EXPECT_LE(w.app.MsUntilNextCheck(), CVobixViewerApp::kBusyRetryMs);
  ASSERT_FALSE(file.waits.empty());
  EXPECT_EQ(file.waits, std::vector<int>(file.waits.size(), 0));
  w.idle(1000);
  EXPECT_TRUE(w.app.IsNoteFileBusy());
  EXPECT_EQ(NotePaneText(w.app), " Note 8 Of 8 " + std::string(kNoteFileBusy) + " ");
  EXPECT_EQ(w.window.repaints, 0);
  EXPECT_EQ(w.app.CurrentNoteIndex(), 7);

  file.held = false;
  w.idle(200);
  EXPECT_EQ(w.window.repaints, 1);
  EXPECT_EQ(w.messages.messages(), Strings{});
  EXPECT_EQ(w.app.NoteCount(), 9);
  EXPECT_EQ(w.app.CurrentNoteIndex(), 8);
  EXPECT_EQ(w.app.CurrentRecordId(), 8);
  EXPECT_FALSE(w.app.IsNoteFileBusy());
  EXPECT_EQ(NotePaneText(w.app), " Note 9 Of 9 ");
  EXPECT_EQ(w.app.MsUntilNextCheck(), -1);
}

// The loads that are not the watch's wait a while for a held file. Still
// held after the wait: at startup nothing is said and the window says
// "busy" at once; a file the user chose is said to be in use. Either way the
// watch loads the file once it is let go, without a message.
TEST(WatchBusy, AStartupOrChosenLoadWaitsThenTheWatchTakesOver) {
  for (const bool chosen : {false, true}) {
    SCOPED_TRACE(chosen ? "a file the user chose" : "startup");
    AppWorld w;
    const std::string path = w.noteFile("u0");
    w.writeUsers({{"u0", false}});
    w.writeNotes(path, {1, 2, 3});
    w.writeRegistryFor("u0");
    HeldFile file;
    file.install(w.app);
    file.held = true;
    std::int64_t now = 0;
    w.app.SetClock([&now] { return now; });
    w.app.InitInstanceBeforeWindow(chosen ? path : std::string());
    w.app.InitInstanceAfterWindow();
    EXPECT_EQ(file.waits, std::vector<int>{CVobixDatabase::kBusyWaitMs});
    EXPECT_EQ(w.app.NoteCount(), 0);
    if (chosen) {
      ASSERT_EQ(w.messages.messages().size(), 1u);
      EXPECT_NE(w.messages.messages().front().find("in use by another program"), std::string::npos)
          << w.messages.messages().front();
    } else {
      EXPECT_EQ(w.messages.messages(), Strings{});
      EXPECT_TRUE(PaneSaysBusy(w.app));
    }
    for (int i = 0; i < 5; ++i) w.app.OnIdle(i % 2);
    EXPECT_EQ(w.app.NoteCount(), 0);
    file.held = false;
    now += CVobixViewerApp::kBusyRetryMs;
    w.app.OnIdle(0);
    EXPECT_EQ(w.app.NoteCount(), 3);
    EXPECT_EQ(w.app.CurrentNoteIndex(), 0);
    EXPECT_FALSE(PaneSaysBusy(w.app));
    EXPECT_EQ(w.messages.messages().size(), chosen ? 1u : 0u);
  }
}

}  // namespace
}  // namespace vobix
