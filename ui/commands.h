#pragma once

#include <span>
#include <string>
#include <vector>

#include <QString>

// The one table of the frame's commands. Each row holds everything about one
// command: its menu item, status-bar prompt, tooltip, toolbar picture, keys,
// its handler and its enabling rule. The menus, the toolbar, the keys, the
// dispatch and the command-state update are all built from it, so a new
// command is one new row (and its handlers).

namespace vobix {

class CMainFrame;

// What an update handler says about one command: whether it is enabled,
// whether its item is checked, and for a status pane its text.
struct CCmdUI {
  bool enabled = false;
  bool checked = false;
  QString text;
  void Enable(bool on = true) { enabled = on; }
  void SetCheck(bool on = true) { checked = on; }
  void SetText(const QString& t) { text = t; }
};

// The menus of the menu bar, in their order.
enum class Menu { kFile, kEdit, kView, kNotes, kHelp };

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
  // checks its own preconditions.
  std::span<const char* const> keys = {};
  // Keys beside those, as desktop programs have them: like the menu item they
  // act only while the command is enabled.
  std::span<const char* const> enabledKeys = {};
  void (CMainFrame::*handler)() = nullptr;
  // Enables (and checks) the command; null for one that is always enabled.
  void (CMainFrame::*update)(CCmdUI&) const = nullptr;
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
// command that a key or the mouse reaches.
[[nodiscard]] std::vector<KeysLine> KeysAndMouseLines();

// The menu item's text: the menu text with the key hint after its tab.
[[nodiscard]] std::string MenuItemText(const CommandRow& command);

// Every command, menu by menu in menu order; the toolbar's buttons are the
// rows with a picture, in the same order.
[[nodiscard]] std::span<const CommandRow> CommandTable();

// The title of each menu, in the order of Menu.
[[nodiscard]] std::span<const char* const> MenuTitles();

// Texts of the frame.
inline constexpr char kAppTitle[] = "Vobix! Viewer";
inline constexpr char kIdleMessage[] = "Ready";
inline constexpr char kNotePaneTemplate[] = " Note 0 Of 0 ";
inline constexpr char kUserLabel[] = "For User:";

}  // namespace vobix
