// A note file the user names (on the command line or by a drop): shown
// without discovery or users, reported as a synced one, and watched.

#include <gtest/gtest.h>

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

// A machine with two synced users, so that discovery would find something:
// none of it may play a part once a file is named.
struct TwoUsers : AppWorld {
  TwoUsers() {
    writeUsers({{"Zoe", true}, {"Adam", true}});
    writeRegistryFor("Zoe");
    named = dir / "copy/VobixNotes.dat";
  }
  std::string named;
};

TEST(OpenedFile, StartupLoadsTheNamedFileWithoutDiscoveryOrUsers) {
  struct Case {
    const char* what;
    bool withRegistry;
  } const cases[] = {{"synced users set up", true}, {"no settings at all", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoUsers w;
    if (!c.withRegistry) std::filesystem::remove(w.dir / "HKEY_LOCAL_MACHINE.reg");
    AppWorld::writeNotes(w.named, {4, 5, 6});
    w.app.InitInstanceBeforeWindow(w.named);
    EXPECT_TRUE(w.app.IsOpenedDirectly());
    EXPECT_TRUE(w.app.IsFound());
    EXPECT_EQ(w.app.GetCurrentFile(), w.named);
    EXPECT_TRUE(w.app.Users().empty());
    EXPECT_TRUE(w.app.GetLastSyncPath().empty()) << "no discovery";
    EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{4, 5, 6}));
    EXPECT_EQ(w.app.CurrentNoteIndex(), 0);
    w.app.InitInstanceAfterWindow();
    EXPECT_TRUE(w.messages.messages().empty());
  }
}

TEST(OpenedFile, StartupMessagesNameTheFile) {
  {
    SCOPED_TRACE("a file that cannot be opened: its message and why before the window, none after");
    TwoUsers w;
    w.app.InitInstanceBeforeWindow(w.named);
    EXPECT_EQ(w.messages.messages(),
              Strings{"Cannot Open Vobix Image File \"" + w.named + "\"\nNo such file or directory"});
    EXPECT_EQ(w.app.CurrentNoteIndex(), -1);
    w.app.InitInstanceAfterWindow();
    EXPECT_EQ(w.messages.messages().size(), 1u) << "never that no notes were found";
  }
  {
    SCOPED_TRACE("a damaged file: the status after the window, the notes that loaded on show");
    TwoUsers w;
    writer::NoteDb db;
    db.record(writer::Record(1).body(writer::Body().line(0, 0, 1, 1)));
    db.record(writer::Record(2).dataLength(0));
    ASSERT_TRUE(AppWorld::writeDb(w.named, db));
    w.app.InitInstanceBeforeWindow(w.named);
    EXPECT_TRUE(w.messages.messages().empty());
    w.app.InitInstanceAfterWindow();
    EXPECT_EQ(w.messages.messages(), Strings{LoadStatusText(LOAD_DAMAGED)});
    EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{1}));
  }
}

TEST(OpenedFile, ANamedFileWithoutNotesIsSaidOnceTheWindowIsUp) {
  const char* const contents[] = {"", "This is a letter, not notes.\n"};
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    TwoUsers w;
    std::filesystem::create_directories(std::filesystem::path(w.named).parent_path());
    ASSERT_TRUE(testing::WriteText(w.named, content));
    w.app.InitInstanceBeforeWindow(w.named);
    EXPECT_TRUE(w.messages.messages().empty());
    w.app.InitInstanceAfterWindow();
    EXPECT_EQ(w.messages.messages(), Strings{"no notes found in \"" + w.named + "\""});
  }
}

// A file chosen in the window (Open, Open Recent, a drop) takes the place of
// the notes on show only when it holds notes.
TEST(OpenedFile, AChosenFileThatDoesNotOpenOrHoldsNoNotesLeavesTheNotesOnShow) {
  TwoUsers w;
  w.app.InitInstanceBeforeWindow();
  ASSERT_EQ(w.app.NoteCount(), 1);
  const std::string synced = w.app.GetCurrentFile();
  const std::string empty = w.dir / "empty.dat";
  ASSERT_TRUE(testing::WriteText(empty, ""));
  const std::string folder = w.dir.path();
  struct Case {
    std::string path;
    CVobixViewerApp::ChosenFile outcome;
    std::string message;
  } const cases[] = {
      {w.dir / "gone.dat", CVobixViewerApp::ChosenFile::kCannotOpen,
       "Cannot Open Vobix Image File \"" + (w.dir / "gone.dat") + "\"\nNo such file or directory"},
      {folder, CVobixViewerApp::ChosenFile::kCannotOpen,
       "Cannot Open Vobix Image File \"" + folder + "\"\nIs a directory"},
      {"/dev/null", CVobixViewerApp::ChosenFile::kCannotOpen,
       "Cannot Open Vobix Image File \"/dev/null\"\nnot a regular file"},
      {empty, CVobixViewerApp::ChosenFile::kNoNotes, "no notes found in \"" + empty + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    w.messages.clear();
    EXPECT_EQ(w.app.ShowChosenFile(c.path), c.outcome);
    EXPECT_EQ(w.messages.messages(), Strings{c.message});
    EXPECT_EQ(w.app.GetCurrentFile(), synced);
    EXPECT_EQ(w.app.NoteCount(), 1);
    EXPECT_EQ(w.app.Users().size(), 2u);
    EXPECT_FALSE(w.app.IsOpenedDirectly());
  }
  // One with notes is shown, and watched from then on.
  w.messages.clear();
  AppWorld::writeNotes(w.named, {5, 6});
  EXPECT_EQ(w.app.ShowChosenFile(w.named), CVobixViewerApp::ChosenFile::kShown);
  EXPECT_TRUE(w.messages.messages().empty());
  EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{5, 6}));
  // The synced users stay listed.
  EXPECT_EQ(w.app.Users().size(), 2u);
  AppWorld::writeNotes(w.named, {7, 5, 6}, AppWorld::kT0 + 5);
  EXPECT_TRUE(w.app.OnIdle(0));
  EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{7, 5, 6}));
  EXPECT_EQ(w.app.CurrentRecordId(), 5);
  // Choosing one of them goes back to that user's notes.
  ASSERT_TRUE(w.app.SwitchToUser(0));
  EXPECT_FALSE(w.app.IsOpenedDirectly());
  EXPECT_EQ(w.app.GetCurrentFile(), synced);
  EXPECT_EQ(w.app.NoteCount(), 1);
  EXPECT_EQ(w.app.Users().size(), 2u);
}

TEST(OpenedFile, TheWatchFollowsTheNamedFile) {
  TwoUsers w;
  AppWorld::writeNotes(w.named, {1, 2, 3});
  w.app.InitInstanceBeforeWindow(w.named);
  w.app.SelectNote(1);
  // A newer file: reloaded, the note on show kept.
  AppWorld::writeNotes(w.named, {9, 1, 2, 3}, AppWorld::kT0 + 5);
  EXPECT_TRUE(w.app.OnIdle(0));
  EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{9, 1, 2, 3}));
  EXPECT_EQ(w.app.CurrentRecordId(), 2);
  EXPECT_EQ(w.window.repaints, 1);
  // Gone, then back: unchanged while missing, loaded again when it returns;
  // discovery never runs and the synced users stay out.
  std::filesystem::remove(w.named);
  w.app.OnIdle(0);
  EXPECT_EQ(w.window.repaints, 1);
  AppWorld::writeNotes(w.named, {7}, AppWorld::kT0 + 9);
  w.app.OnIdle(0);
  EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{7}));
  EXPECT_EQ(w.app.GetCurrentFile(), w.named);
  EXPECT_TRUE(w.app.Users().empty());
  EXPECT_EQ(w.messages.messages(), Strings{std::string(kNoteDeleted)});
}

TEST(OpenedFile, OpeningAfterASyncedStartLetsTheUsersGo) {
  TwoUsers w;
  w.app.InitInstanceBeforeWindow();
  ASSERT_EQ(w.app.Users().size(), 2u);
  ASSERT_FALSE(w.app.IsOpenedDirectly());
  AppWorld::writeNotes(w.named, {3, 4});
  w.app.OpenNoteFile(w.named);
  EXPECT_TRUE(w.app.IsOpenedDirectly());
  EXPECT_TRUE(w.app.Users().empty());
  EXPECT_EQ(w.app.GetCurrentFile(), w.named);
  EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{3, 4}));
}

}  // namespace
}  // namespace vobix
