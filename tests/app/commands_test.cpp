// The command table every window is built from: the enabling rules and the
// note pane's text over the application's state, and the table's own
// consistency (ids, keys and pictures each used once).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/command_ids.h"
#include "app/commands.h"
#include "tests/app/app_world.h"

namespace vobix {
namespace {

using testing::AppWorld;

// Checks the command table against application states and against itself. Each state gets a fresh
// AppWorld, in which notes are loaded from a real file and the current index is then forced, so
// enabling and pane text are read from the same application object. The other tests need no
// application: they walk the rows for duplicates and compare the keys-and-mouse lines with and
// without a filter.
bool Enabled(int id, const CVobixViewerApp& app) {
  const CommandRow* row = FindCommand(id);
  EXPECT_NE(row, nullptr) << id;
  // EXPECT_NE does not stop the test, so an unknown id must be caught again here before the row is
  // dereferenced; it counts as disabled.
  return row != nullptr && CommandEnabled(*row, app);
}

TEST(CommandTable, EnablingRulesAndNotePaneFollowTheNotes) {
  struct Case {
    const char* what;
    int notes;
    int current;  // -1: none on show
    // The expected values follow from the index: back needs current > 0, forward needs current + 1
    // < notes. With three notes and -1, forward is therefore enabled (0 < 3) while the commands on
    // a single note are not.
    bool firstPrev, nextLast, noteCommands, exportAll;
    const char* pane;
  } const cases[] = {
      {"no notes", 0, -1, false, false, false, false, "  Note 0 Of 0  "},
      {"one note", 1, 0, false, false, true, true, " Note 1 Of 1 "},
      {"first of three", 3, 0, false, true, true, true, " Note 1 Of 3 "},
      {"middle of three", 3, 1, true, true, true, true, " Note 2 Of 3 "},
      {"last of three", 3, 2, true, false, true, true, " Note 3 Of 3 "},
      {"notes but none on show", 3, -1, false, true, false, true, " Note 0 Of 3 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppWorld w;
    std::vector<int> ids;
    for (int i = 0; i < c.notes; ++i) ids.push_back(100 + i);
    const std::string path = w.dir / "notes.dat";
    if (c.notes > 0) AppWorld::writeNotes(path, ids);
    if (c.notes > 0) w.app.InitInstanceBeforeWindow(path);
    // Must come after loading, which selects a note itself; -1 could not be reached by loading
    // these files.
    CVobixViewerAppTestAccess::SetCurrentNote(w.app, c.current);
    EXPECT_EQ(Enabled(ID_NOTES_FIRST, w.app), c.firstPrev);
    EXPECT_EQ(Enabled(ID_NOTES_PREV, w.app), c.firstPrev);
    EXPECT_EQ(Enabled(ID_NOTES_NEXT, w.app), c.nextLast);
    EXPECT_EQ(Enabled(ID_NOTES_LAST, w.app), c.nextLast);
    for (int id : {ID_FILE_SAVEBITMAP, ID_FILE_PRINT, ID_EDIT_COPY}) {
      EXPECT_EQ(Enabled(id, w.app), c.noteCommands) << id;
    }
    EXPECT_EQ(Enabled(ID_FILE_EXPORT_ALL, w.app), c.exportAll);
    for (int id : {ID_FILE_OPEN, ID_APP_EXIT, ID_APP_ABOUT, ID_HELP_VIEWER, ID_VIEW_TOOLBAR}) {
      EXPECT_TRUE(Enabled(id, w.app)) << id;
    }
    EXPECT_EQ(NotePaneText(w.app), c.pane);
  }
}

TEST(CommandTable, EachIdKeyAndPictureIsOneCommandsAndTheStepsAreTheNoteCommands) {
  std::set<int> ids;
  std::set<std::string> keys;
  std::set<int> pictures;
  for (const CommandRow& row : CommandTable()) {
    EXPECT_TRUE(ids.insert(row.id).second) << row.id;
    for (const char* key : row.keys) EXPECT_TRUE(keys.insert(key).second) << key;
    // Goes into the same set as the plain keys, so a key found in both lists fails too, even
    // across two rows.
    for (const char* key : row.enabledKeys) EXPECT_TRUE(keys.insert(key).second) << key;
    // A negative image means no picture, and several rows may have that.
    if (row.builtInImage >= 0) {
      EXPECT_TRUE(pictures.insert(row.builtInImage).second) << row.builtInImage;
    }
    // Compares addresses: the lookup must return the table's own row, not a copy.
    EXPECT_EQ(FindCommand(row.id), &row);
  }
  using Step = CVobixViewerApp::NoteStep;
  EXPECT_EQ(FindCommand(ID_NOTES_FIRST)->step, Step::kFirst);
  EXPECT_EQ(FindCommand(ID_NOTES_PREV)->step, Step::kPrev);
  EXPECT_EQ(FindCommand(ID_NOTES_NEXT)->step, Step::kNext);
  EXPECT_EQ(FindCommand(ID_NOTES_LAST)->step, Step::kLast);
  EXPECT_FALSE(FindCommand(ID_EDIT_COPY)->step.has_value());
  EXPECT_EQ(FindCommand(12345), nullptr);
}

TEST(CommandTable, KeysAndMouseListOnlyTheCommandsAWindowCarriesOut) {
  const auto names = [](const std::vector<KeysLine>& lines) {
    std::vector<std::string> out;
    for (const KeysLine& line : lines) out.push_back(line.command);
    return out;
  };
  const std::vector<std::string> all = names(KeysAndMouseLines());
  EXPECT_NE(std::find(all.begin(), all.end(), "Overview"), all.end());
  EXPECT_EQ(all.front(), "Open...");
  const std::vector<std::string> some =
      names(KeysAndMouseLines([](int id) { return id != ID_VIEW_OVERVIEW && id != ID_FILE_OPEN; }));
  EXPECT_EQ(std::find(some.begin(), some.end(), "Overview"), some.end());
  // Two ids are refused and exactly two lines go, so the filter drops nothing else.
  EXPECT_EQ(some.size() + 2, all.size());
  EXPECT_EQ(some.front(), "Save As...");
}

}  // namespace
}  // namespace vobix
