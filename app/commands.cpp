/*
 * Holds the command table and derives from it what the windows show: menu texts, enabled states,
 * the note pane and the list of keys and mouse actions. A window walks CommandTable to build its
 * widgets and uses FindCommand to get from an id back to its row. CommandEnabled and NotePaneText
 * read the application object afresh on each call and store nothing, so a window has to ask again
 * after the state changes. The tables are constant, and the functions keep no state between calls.
 */
#include "app/commands.h"

#include <array>

#include "app/command_ids.h"

namespace vobix {
namespace {

using Step = CVobixViewerApp::NoteStep;

// The rows hold spans over these arrays, not copies, so the arrays must live as long as the table;
// at namespace scope they do. Moving one into a function would leave its row with a dangling span.
constexpr std::array kOpenKeys = {"Ctrl+O"};
constexpr std::array kSaveKeys = {"Ctrl+S"};
constexpr std::array kPrintKeys = {"Ctrl+P"};
constexpr std::array kExitKeys = {"Ctrl+Q"};
// The row lists these under keys, not enabledKeys, so Ctrl+C reaches the handler even while no
// note is on show and the menu item is disabled.
constexpr std::array kCopyKeys = {"Ctrl+C", "Ctrl+Ins"};
constexpr std::array kFirstKeys = {"Home"};
constexpr std::array kPrevKeys = {"Left", "Up", "PgUp"};
// Kept apart from kPrevKeys because the row puts it under enabledKeys: Backspace does nothing on
// the first note, whereas Left still reaches the handler there.
constexpr std::array kPrevEnabledKeys = {"Backspace"};
constexpr std::array kNextKeys = {"Right", "Down", "PgDown"};
constexpr std::array kNextEnabledKeys = {"Space"};
constexpr std::array kLastKeys = {"End"};
constexpr std::array kHelpKeys = {"F1"};
constexpr std::array kOverviewKeys = {"G"};

// Menu by menu, each menu's items in order. The Edit menu opens with a
// separator; the Help menu's two items have no prompt.
const std::array kCommands = {
    CommandRow{.id = ID_FILE_OPEN,
               .menuText = "&Open...",
               .prompt = "Open a note file",
               .tooltip = "Open",
               .keyHint = "Ctrl+O",
               .menu = Menu::kFile,
               .enabledKeys = kOpenKeys,
               .mouse = "Drop a note file on the window",
               .recentFilesAfter = true},
    CommandRow{.id = ID_FILE_SAVEBITMAP,
               .menuText = "&Save As...",
               .prompt = "Save the current note to a file as a bitmap",
               .tooltip = "Save to file",
               .builtInImage = 0,
               .keyHint = "Ctrl+S",
               .menu = Menu::kFile,
               .enabledKeys = kSaveKeys,
               .enable = EnableRule::kNoteOnShow},
    CommandRow{.id = ID_FILE_EXPORT_ALL,
               .menuText = "&Export All Notes...",
               .prompt = "Write the bitmap of every note into a folder, as BMP or PNG files",
               .tooltip = "Export all notes",
               .menu = Menu::kFile,
               .enable = EnableRule::kHasNotes},
    CommandRow{.id = ID_FILE_PRINT,
               .menuText = "&Print",
               .prompt = "Print the current note",
               .tooltip = "Print",
               .builtInImage = 1,
               .keyHint = "Ctrl+P",
               .menu = Menu::kFile,
               .enabledKeys = kPrintKeys,
               .enable = EnableRule::kNoteOnShow},
    CommandRow{.id = ID_APP_EXIT,
               .menuText = "E&xit",
               .prompt = "Quit the application; prompts to save documents",
               .tooltip = "Exit",
               .keyHint = "Ctrl+Q",
               .menu = Menu::kFile,
               .enabledKeys = kExitKeys},
    CommandRow{.id = ID_EDIT_COPY,
               .menuText = "&Copy\tCtrl+C",
               .prompt = "Copy the current note and put it on the Clipboard",
               .tooltip = "Copy",
               .builtInImage = 2,
               .menu = Menu::kEdit,
               .menuSeparatorBefore = true,
               .toolbarSeparatorBefore = true,
               .keys = kCopyKeys,
               .enable = EnableRule::kNoteOnShow},
    CommandRow{.id = ID_VIEW_TOOLBAR,
               .menuText = "&Toolbar",
               .prompt = "Show or hide the toolbar",
               .tooltip = "Toggle ToolBar",
               .menu = Menu::kView,
               .checkable = true},
    CommandRow{.id = ID_VIEW_STATUS_BAR,
               .menuText = "&Status Bar",
               .prompt = "Show or hide the status bar",
               .tooltip = "Toggle StatusBar",
               .menu = Menu::kView,
               .checkable = true},
    CommandRow{.id = ID_VIEW_OVERVIEW,
               .menuText = "&Overview",
               .prompt = "Show every note at once; choose one to view it",
               .tooltip = "Overview",
               .builtInImage = 7,
               .keyHint = "G",
               .menu = Menu::kView,
               .menuSeparatorBefore = true,
               .toolbarSeparatorBefore = true,
               .keys = kOverviewKeys,
               .checkable = true},
    CommandRow{.id = ID_NOTES_FIRST,
               .menuText = "&First\t",
               .prompt = "Go to first note",
               .tooltip = "First",
               .builtInImage = 3,
               .keyHint = "Home",
               .menu = Menu::kNotes,
               .toolbarSeparatorBefore = true,
               .keys = kFirstKeys,
               .enable = EnableRule::kStepBack,
               .step = Step::kFirst},
    CommandRow{.id = ID_NOTES_PREV,
               .menuText = "&Prev",
               .prompt = "Go to previous note",
               .tooltip = "Prev",
               .builtInImage = 4,
               .keyHint = "Left",
               .menu = Menu::kNotes,
               .keys = kPrevKeys,
               .enabledKeys = kPrevEnabledKeys,
               .enable = EnableRule::kStepBack,
               .step = Step::kPrev,
               .mouse = "Roll the wheel up"},
    CommandRow{.id = ID_NOTES_NEXT,
               .menuText = "&Next",
               .prompt = "Go to next note",
               .tooltip = "Next",
               .builtInImage = 5,
               .keyHint = "Right",
               .menu = Menu::kNotes,
               .keys = kNextKeys,
               .enabledKeys = kNextEnabledKeys,
               .enable = EnableRule::kStepOn,
               .step = Step::kNext,
               .mouse = "Roll the wheel down"},
    CommandRow{.id = ID_NOTES_LAST,
               .menuText = "&Last",
               .prompt = "Go to last note",
               .tooltip = "Last",
               .builtInImage = 6,
               .keyHint = "End",
               .menu = Menu::kNotes,
               .keys = kLastKeys,
               .enable = EnableRule::kStepOn,
               .step = Step::kLast},
    CommandRow{.id = ID_HELP_VIEWER,
               .menuText = "&Help With Vobix! Viewer",
               .keyHint = "F1",
               .menu = Menu::kHelp,
               .enabledKeys = kHelpKeys},
    CommandRow{.id = ID_HELP_KEYS,
               .menuText = "&Keys and Mouse",
               .menu = Menu::kHelp},
    CommandRow{.id = ID_APP_ABOUT,
               .menuText = "&About Vobix! Viewer...",
               .menu = Menu::kHelp},
};

// The position is the value of the Menu enumerator: Menu::kView is 2 and picks "&View". A menu
// added to the enum needs its title at the same place here.
constexpr std::array kMenuTitles = {"&File", "&Edit", "&View", "&Notes", "&Help"};

}  // namespace

// The span and the rows behind it stay valid while the program runs, so callers may keep pointers
// to rows.
std::span<const CommandRow> CommandTable() { return kCommands; }

std::span<const char* const> MenuTitles() { return kMenuTitles; }

// Ids are unique in the table, so the first match is the only one. An id without a row gives null,
// which the caller must test for.
const CommandRow* FindCommand(int id) {
  for (const CommandRow& command : kCommands) {
    if (command.id == id) return &command;
  }
  return nullptr;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a rule is added.
bool CommandEnabled(const CommandRow& command, const CVobixViewerApp& app) {
  switch (command.enable) {
    case EnableRule::kAlways:
      return true;
    case EnableRule::kStepBack:
      // First and Prev share this question: a step to the first note is possible just when some
      // note lies before the current one. kStepOn asks the same of the last note for Next and
      // Last.
      return app.CanStep(Step::kFirst);
    case EnableRule::kStepOn:
      return app.CanStep(Step::kLast);
    case EnableRule::kNoteOnShow:
      // Asks for the note itself and not for the count, as these commands work on that one note.
      return app.CurrentNote() != nullptr;
    case EnableRule::kHasNotes:
      return app.NoteCount() > 0;
  }
  // Reached only by a value that is no enumerator; such a command stays disabled.
  return false;
}

// The index counts from 0 and the pane from 1, so index 2 of 12 notes reads " Note 3 Of 12 ". The
// empty case is a text of its own, which keeps the + 1 out of it.
std::string NotePaneText(const CVobixViewerApp& app) {
  std::string text = app.NoteCount() == 0
                         ? "  Note 0 Of 0  "
                         : " Note " + std::to_string(app.CurrentNoteIndex() + 1) + " Of " +
                               std::to_string(app.NoteCount()) + " ";
  // The pane text already ends in a space, which parts it from the busy note; the space added here
  // closes the text again.
  if (app.IsNoteFileBusy()) text += std::string(kNoteFileBusy) + " ";
  return text;
}

// keyHint is dereferenced without a null test, so a row without a hint must hold "", the default.
// "&Copy\tCtrl+C" has no hint and comes back unchanged.
std::string MenuItemText(const CommandRow& command) {
  std::string text = command.menuText;
  if (*command.keyHint == '\0') return text;
  // A text may end in a tab with no key after it ("&First\t").
  const std::size_t tab = text.find('\t');
  // In "&First\t" the tab is at 6 and the size is 7, so nothing follows it. It is erased and the
  // return adds a new one, giving "&First\tHome"; left in, the item would hold two tabs.
  if (tab != std::string::npos) {
    if (tab + 1 != text.size()) return text;  // names its key already
    text.erase(tab);
  }
  return text + '\t' + command.keyHint;
}

namespace {

// The item's name as a person reads it: no mnemonic marks, no key hint.
std::string CommandName(const CommandRow& command) {
  std::string name;
  for (const char* c = command.menuText; *c != '\0' && *c != '\t'; ++c) {
    // A doubled "&&" stands for a real ampersand: the first is kept because another follows, the
    // second is dropped, so "A && B" reads "A & B". A single mark goes, and "E&xit" reads "Exit".
    if (*c == '&' && c[1] != '&') continue;
    name += *c;
  }
  return name;
}

void AppendKeys(std::span<const char* const> keys, std::string* out) {
  for (const char* key : keys) {
    // Tests the text so far and not the position in keys, because a second call goes on with the
    // same string: Prev gets "Left, Up, PgUp" and then ", Backspace".
    if (!out->empty()) *out += ", ";
    *out += key;
  }
}

}  // namespace

// Keys come from the two spans that the windows bind, not from keyHint, so a row with a hint but
// no spans would show no keys here.
std::vector<KeysLine> KeysAndMouseLines(bool (*carried)(int id)) {
  std::vector<KeysLine> lines;
  for (const CommandRow& command : CommandTable()) {
    if (carried != nullptr && !carried(command.id)) continue;
    KeysLine line{CommandName(command), {}, command.mouse};
    AppendKeys(command.keys, &line.keys);
    AppendKeys(command.enabledKeys, &line.keys);
    // Rows that neither a key nor the mouse reaches, such as Export All Notes and About, are left
    // out.
    if (!line.keys.empty() || !line.mouse.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace vobix
