#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/vobix_viewer_app.h"

// The one table of the viewer's commands, shared by every window. Each row
// holds everything about one command that does not depend on a toolkit: its
// menu item, status-bar prompt, tooltip, toolbar picture, keys, enabling
// rule, the note step it makes and what the mouse does. Each window binds the
// rows to its own widgets and handlers by id (ui/frame_commands.cpp for the Qt
// window, win32ui/frame_commands.cpp for the Win32 one): the menus, the
// toolbar, the keys, the dispatch, the command-state update and Help > Keys
// and Mouse are all built from it, so a new command is one new row (and its
// handlers).

namespace vobix {

// The menus of the menu bar, in their order.
enum class Menu { kFile, kEdit, kView, kNotes, kHelp };

// When a command is enabled, from the application's state.
enum class EnableRule {
  kAlways,      // always (the window may add a check mark)
  kStepBack,    // First and Prev: notes, and one before the current
  kStepOn,      // Next and Last: notes, and one after the current
  kNoteOnShow,  // Save As, Print, Copy: a note on show
  kHasNotes,    // at least one note
};

// One command. Rows name their fields (designated initialisers, which must
// come in this order), and a field left out takes the default here.
struct CommandRow {
  int id = 0;
  const char* menuText = "";  // with its mnemonic; "\t" starts the key hint
  const char* prompt = "";    // status-bar prompt, "" for none
  const char* tooltip = "";   // toolbar tooltip, "" for none
  int builtInImage = -1;      // index into the toolbar strip, -1 for no button
  // The key shown beside the menu item when its text names none; "" for none.
  const char* keyHint = "";
  Menu menu = Menu::kFile;
  // A separator stands before the item in its menu, or before the button on
  // the toolbar.
  bool menuSeparatorBefore = false;
  bool toolbarSeparatorBefore = false;
  // Keys that reach the handler whatever the enabling says; the handler
  // checks its own preconditions. Names as "Ctrl+C", "PgUp", "F1", "G".
  std::span<const char* const> keys = {};
  // Keys beside those, as desktop programs have them: like the menu item they
  // act only while the command is enabled.
  std::span<const char* const> enabledKeys = {};
  EnableRule enable = EnableRule::kAlways;
  // The note step the command makes through the application object; none for
  // the window's own commands.
  std::optional<CVobixViewerApp::NoteStep> step = std::nullopt;
  // A menu item with a check mark.
  bool checkable = false;
  // What the mouse does to reach the command, for Help > Keys and Mouse; ""
  // for nothing.
  const char* mouse = "";
  // The File > Open Recent submenu follows the item in its menu.
  bool recentFilesAfter = false;
};

// One line of Help > Keys and Mouse: the command's name as its menu item
// gives it, the keys that reach it and what the mouse does.
struct KeysLine {
  std::string command;
  std::string keys;  // ", " between two
  std::string mouse;
};

// The lines of Help > Keys and Mouse, in the order of the table: every
// command that a key or the mouse reaches, of those the window carries out
// (`carried`, by command id; all when it is null).
[[nodiscard]] std::vector<KeysLine> KeysAndMouseLines(bool (*carried)(int id) = nullptr);

// The menu item's text: the menu text with the key hint after its tab.
[[nodiscard]] std::string MenuItemText(const CommandRow& command);

// Every command, menu by menu in menu order; the toolbar's buttons are the
// rows with a picture, in the same order.
[[nodiscard]] std::span<const CommandRow> CommandTable();
// The row of a command id, or null.
[[nodiscard]] const CommandRow* FindCommand(int id);

// The title of each menu, in the order of Menu.
[[nodiscard]] std::span<const char* const> MenuTitles();

// Whether the command is enabled by its rule in the application's state.
[[nodiscard]] bool CommandEnabled(const CommandRow& command, const CVobixViewerApp& app);

// The note pane's text: " Note 3 Of 12 ", or "  Note 0 Of 0  " without notes;
// while a change to the note file waits long for another program to let the
// file go, kNoteFileBusy follows (" Note 3 Of 12 - note file busy (HotSync), waiting ").
[[nodiscard]] std::string NotePaneText(const CVobixViewerApp& app);
inline constexpr char kNoteFileBusy[] = "- note file busy (HotSync), waiting";

// Texts of the frame.
inline constexpr char kAppTitle[] = "Vobix! Viewer";
inline constexpr char kIdleMessage[] = "Ready";
inline constexpr char kNotePaneTemplate[] = " Note 0 Of 0 ";
inline constexpr char kUserLabel[] = "For User:";
// The same with its key marked: Alt+U reaches the list.
inline constexpr char kUserLabelWithKey[] = "For &User:";

// The mouse wheel: a notch is one note.
inline constexpr int kWheelNotch = 120;

// A wheel's turns made into whole notches (120 eighths of a degree each): a
// finer wheel or a touch pad adds its small steps up to a notch, and a turn
// the other way starts again from nothing.
class WheelNotches {
 public:
  // The whole notches `delta` completes: positive away from the user (the
  // previous note), negative towards the user (on, as a page does).
  int Add(int delta) {
    if ((delta > 0) != (rest_ > 0)) rest_ = 0;
    rest_ += delta;
    const int notches = rest_ / kWheelNotch;
    rest_ -= notches * kWheelNotch;
    return notches;
  }

 private:
  int rest_ = 0;  // turn not yet made into a notch
};

}  // namespace vobix
