// Note selection, the change watch, startup and shutdown, over real note
// files made by the note-database writer.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "app/app_strings.h"
#include "app/outcome_messages.h"
#include "notedb/load_status.h"
#include "tests/app/app_world.h"

namespace vobix {
namespace {

using testing::AppWorld;
using Strings = std::vector<std::string>;

// One user with a note file of the given record ids, started up.
struct Started : AppWorld {
  explicit Started(const std::vector<int>& ids) {
    writeUsers({{"u0", false}});
    writeNotes(noteFile("u0"), ids);
    writeRegistryFor("u0");
    app.InitInstanceBeforeWindow();
    app.InitInstanceAfterWindow();
  }
  void rewrite(const std::vector<int>& ids, long long mtime, int version = 32) {
    writeNotes(noteFile("u0"), ids, mtime, version);
  }
};

TEST(Selection, SelectByIndexAndByRecordId) {
  Started w({10, 20, 30, 40, 30});
  ASSERT_TRUE(w.messages.messages().empty());
  ASSERT_EQ(w.app.CurrentNoteIndex(), 0);
  w.app.SelectNote(3);
  EXPECT_EQ(w.app.CurrentRecordId(), 40);
  w.app.SelectNote(-1);
  EXPECT_EQ(w.app.CurrentNoteIndex(), -1);
  EXPECT_EQ(w.app.CurrentRecordId(), 40) << "selecting none keeps the last record id";
  EXPECT_EQ(w.app.CurrentNote(), nullptr);

  EXPECT_TRUE(w.app.SelectNoteByRecordId(30));
  EXPECT_EQ(w.app.CurrentNoteIndex(), 2) << "the first of two notes with one id";
  EXPECT_FALSE(w.app.SelectNoteByRecordId(99));
  EXPECT_EQ(w.app.CurrentNoteIndex(), 2);

  // Past the end selects nothing instead of reading beyond the store.
  w.app.SelectNote(5);
  EXPECT_EQ(w.app.CurrentNoteIndex(), -1);
  EXPECT_EQ(w.app.CurrentRecordId(), 30);
  // An index left past the store is no note on show.
  CVobixViewerAppTestAccess::SetCurrentNote(w.app, 5);
  EXPECT_EQ(w.app.CurrentNote(), nullptr);

  CVobixViewerAppTestAccess::Database(w.app).Clear();
  w.app.SelectNote(-1);
  CVobixViewerAppTestAccess::SetCurrentNote(w.app, 0);
  EXPECT_FALSE(w.app.SelectNoteByRecordId(30));
  EXPECT_EQ(w.app.CurrentNoteIndex(), 0);
}

TEST(ChangeWatch, SameOrEarlierTimeIsNoChange) {
  for (long long mtime : {AppWorld::kT0, AppWorld::kT0 - 1}) {
    SCOPED_TRACE(mtime);
    Started w({1, 2});
    w.rewrite({7, 8, 9}, mtime);
    EXPECT_TRUE(w.app.OnIdle(0));
    EXPECT_FALSE(w.app.OnIdle(1));
    EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(w.window.repaints, 0);
    EXPECT_TRUE(w.messages.messages().empty());
  }
}

struct HotSyncCase {
  const char* what;
  std::vector<int> before;
  int shown;  // index on show before the HotSync
  std::vector<int> after;
  int version;
  int currentAfter;
  Strings messages;
};

TEST(ChangeWatch, ReloadsALaterFile) {
  const std::string deleted(kNoteDeleted);
  const HotSyncCase cases[] = {
      {"two notes added before the one on show", {1, 2, 3}, 1, {8, 9, 1, 2, 3}, 32, 3, {}},
      {"note on show deleted", {1, 2, 3}, 2, {1, 2}, 32, 0, {deleted}},
      {"file left without notes", {1, 2, 3}, 0, {}, 32, -1, {deleted}},
      {"no note on show before: the first comes up", {1, 2, 3}, -1, {5, 6}, 32, 0, {}},
      {"too old: the status alone, first note on show", {1, 2, 3}, 2, {1, 2, 3}, 31, -1,
       {LoadStatusText(LOAD_TOO_OLD)}},
  };
  for (const HotSyncCase& c : cases) {
    SCOPED_TRACE(c.what);
    Started w(c.before);
    w.app.SelectNote(c.shown);
    w.rewrite(c.after, AppWorld::kT0 + 1, c.version);
    EXPECT_TRUE(w.app.OnIdle(0));
    EXPECT_EQ(w.app.CurrentNoteIndex(), c.currentAfter);
    EXPECT_EQ(w.messages.messages(), c.messages);
    EXPECT_EQ(w.window.repaints, 1);
    EXPECT_EQ(w.app.GetRecordedFileTime().ToU64(),
              (AppWorld::kT0 + 1) * 10000000ULL + 116444736000000000ULL);
    // Recorded: the second idle call of the same period does nothing.
    EXPECT_FALSE(w.app.OnIdle(1));
    EXPECT_EQ(w.window.repaints, 1);
  }
}

TEST(ChangeWatch, TooOldRecordAmongGoodOnesShowsFirstReadableNote) {
  Started w({1, 2, 3});
  w.app.SelectNote(2);
  // A file whose first record is too old: notes 2 and 3 load, note 3 was on
  // show, yet the first readable note comes up with the status message.
  writer::NoteDb db;
  db.record(writer::Record(1).body(writer::Body(31).line(0, 0, 1, 1)));
  db.record(writer::Record(2).body(writer::Body(32).line(0, 0, 1, 1)));
  db.record(writer::Record(3).body(writer::Body(32).line(0, 0, 1, 1)));
  ASSERT_TRUE(AppWorld::writeDb(w.noteFile("u0"), db, AppWorld::kT0 + 5));
  w.app.OnIdle(0);
  EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(w.app.CurrentNoteIndex(), 0);
  EXPECT_EQ(w.messages.messages(), Strings{LoadStatusText(LOAD_TOO_OLD)});
}

TEST(ChangeWatch, AFileThatDoesNotOpenCountsAsUnchanged) {
  Started w({1, 2});
  std::filesystem::remove(w.noteFile("u0"));
  EXPECT_TRUE(w.app.OnIdle(0));
  EXPECT_FALSE(w.app.OnIdle(1));
  EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(w.window.repaints, 0);
  EXPECT_TRUE(w.messages.messages().empty());
  // Back again, newer: reloaded at the next call.
  w.rewrite({1, 2, 3}, AppWorld::kT0 + 1);
  w.app.OnIdle(0);
  EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(w.window.repaints, 1);
}

TEST(ChangeWatch, FirstHotSyncWhileRunning) {
  AppWorld w;
  w.app.InitInstanceBeforeWindow();
  w.app.InitInstanceAfterWindow();
  EXPECT_EQ(w.messages.messages(), Strings{std::string(kNoNotesFound)});
  w.messages.clear();
  EXPECT_TRUE(w.app.OnIdle(0));
  EXPECT_EQ(w.window.repaints, 0);

  // The registry and a user appear, but no note file yet: nothing to open
  // and nothing to say, however often the watch runs.
  w.writeUsers({{"u0", false}});
  w.writeRegistryFor("u0");
  for (long n = 0; n < 4; ++n) w.app.OnIdle(n % 2);
  EXPECT_TRUE(w.app.IsFound());
  EXPECT_TRUE(w.app.Users().empty());
  EXPECT_TRUE(w.messages.messages().empty());
  EXPECT_EQ(w.window.repaints, 0);

  AppWorld::writeNotes(w.noteFile("u0"), {4, 5});
  EXPECT_TRUE(w.app.OnIdle(0));
  EXPECT_EQ(w.userNames(), Strings{"u0"});
  EXPECT_EQ(w.app.GetCurrentFile(), w.noteFile("u0"));
  EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{4, 5}));
  EXPECT_EQ(w.app.CurrentNoteIndex(), 0);
  EXPECT_EQ(w.window.repaints, 1);
  EXPECT_TRUE(w.messages.messages().empty());

  // From now on it watches the file; the list does not grow.
  w.app.OnIdle(1);
  EXPECT_EQ(w.userNames(), Strings{"u0"});
  EXPECT_EQ(w.window.repaints, 1);
}

TEST(Startup, FirstRunUsesDefaultsAndExitWritesBoth) {
  AppWorld w;
  w.app.InitInstanceBeforeWindow();
  EXPECT_EQ(w.app.WindowWidth(), 341);
  EXPECT_EQ(w.app.WindowHeight(), 345);
  EXPECT_FALSE(w.app.IsFound());
  EXPECT_TRUE(w.messages.messages().empty()) << "nothing before the window";
  w.app.InitInstanceAfterWindow();
  EXPECT_EQ(w.messages.messages(), Strings{std::string(kNoNotesFound)});
  EXPECT_EQ(w.app.ExitInstance(7), 7);
  EXPECT_EQ(w.profile.values["Vobix! Viewer/StartupX"], 341);
  EXPECT_EQ(w.profile.values["Vobix! Viewer/StartupY"], 345);
}

TEST(Startup, StoredSizesAreTakenAsTheyAre) {
  AppWorld w;
  w.profile.values["Vobix! Viewer/StartupX"] = 100;
  w.profile.values["Vobix! Viewer/StartupY"] = 100;
  w.app.InitInstanceBeforeWindow();
  EXPECT_EQ(w.app.WindowWidth(), 100);
  EXPECT_EQ(w.app.WindowHeight(), 100);
}

TEST(Startup, DamagedLoadIsReportedAfterTheWindow) {
  AppWorld w;
  w.writeUsers({{"u0", false}});
  writer::NoteDb db;
  db.record(writer::Record(1).body(writer::Body().line(0, 0, 1, 1)));
  db.record(writer::Record(2).dataLength(0));  // D of 0: the envelope is damaged
  ASSERT_TRUE(AppWorld::writeDb(w.noteFile("u0"), db));
  w.writeRegistryFor("u0");
  w.app.InitInstanceBeforeWindow();
  EXPECT_TRUE(w.messages.messages().empty());
  EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{1}));
  EXPECT_NE(w.app.CurrentNote(), nullptr);
  w.app.InitInstanceAfterWindow();
  EXPECT_EQ(w.messages.messages(), Strings{"The Vobix! database is damaged."});
}

TEST(Startup, UnopenableNoteFileIsReportedBeforeTheWindowOnly) {
  AppWorld w;
  w.writeUsers({{"u0", false}});
  w.writeRegistry({"/no/such/file.pdb", w.home() + "missing/", AppWorld::kDir, AppWorld::kFile});
  w.app.InitInstanceBeforeWindow();
  EXPECT_EQ(w.app.GetCurrentFile(), "/no/such/file.pdb");
  EXPECT_EQ(w.messages.messages(),
            Strings{"Cannot Open Vobix Image File \"/no/such/file.pdb\""});
  w.app.InitInstanceAfterWindow();
  EXPECT_EQ(w.messages.messages().size(), 1u);
}

// The sync location is found, but no user's note file is the one to show:
// start-up says that no note file is known yet, never names an empty path,
// and the watch takes the file up once a HotSync has written it.
TEST(Startup, NoNoteFileKnownYetIsSaidAsSuch) {
  struct Case {
    const char* name;
    std::vector<testing::UserSpec> users;
    bool otherCase;  // LastSyncPath spelled in other letter case than user 1's file
  };
  const Case cases[] = {
      {"no user has a note file yet", {{"u0", false}, {"u1", false}}, false},
      {"user 0 without one, LastSyncPath in other letter case", {{"u0", false}, {"u1", true}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppWorld w;
    w.writeUsers(c.users);
    std::string last = w.noteFile("u1");
    if (c.otherCase) {
      for (char& ch : last) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    w.writeRegistry({last, w.home(), AppWorld::kDir, AppWorld::kFile});
    w.app.InitInstanceBeforeWindow();
    EXPECT_EQ(w.messages.messages(), Strings{}) << "nothing before the window";
    w.app.InitInstanceAfterWindow();
    EXPECT_EQ(w.messages.messages(), Strings{std::string(kNoNoteFileYet)});
    EXPECT_EQ(w.app.NoteCount(), 0);
    for (long n = 0; n < 4; ++n) w.app.OnIdle(n % 2);
    EXPECT_EQ(w.messages.messages().size(), 1u);
  }
}

TEST(Shutdown, FailedStartupXWriteStillWritesStartupY) {
  Started w({1, 2});
  w.app.SetWindowSize(500, 400);
  w.profile.failing.insert("Vobix! Viewer/StartupX");
  EXPECT_EQ(w.app.ExitInstance(3), 3);
  EXPECT_EQ(w.app.NoteCount(), 0);
  EXPECT_TRUE(w.app.Users().empty());
  EXPECT_EQ(w.profile.writes, (Strings{"Vobix! Viewer/StartupX", "Vobix! Viewer/StartupY"}));
  EXPECT_EQ(w.profile.values["Vobix! Viewer/StartupY"], 400);
  EXPECT_EQ(w.messages.messages(), Strings{"Failed to write startup x"});

  w.messages.clear();
  w.profile.failing.insert("Vobix! Viewer/StartupY");
  EXPECT_EQ(w.app.ExitInstance(0), 0);
  EXPECT_EQ(w.messages.messages(),
            (Strings{"Failed to write startup x", "Failed to write startup y"}));
}

}  // namespace
}  // namespace vobix
