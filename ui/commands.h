#pragma once

#include <span>
#include <string>
#include <string_view>

// The one table of the frame's commands: menu text, status-bar prompt,
// tooltip, toolbar picture and keys. The menu, the toolbar, the accelerators
// and the prompts are all built from it.

namespace vobix {

struct CommandSpec {
  int id;
  const char* menuText;   // with its mnemonic; "\t" starts the key hint
  const char* prompt;     // status-bar prompt, "" for none
  const char* tooltip;    // toolbar tooltip, "" for none
  const char* themeIcon;  // icon-theme name, "" for none
  int builtInImage;       // index into the built-in toolbar strip, -1 for none
  // The key shown beside the menu item when its text names none; "" for none.
  const char* keyHint = "";
};

// The menu item's text: the menu text with the key hint after its tab.
[[nodiscard]] std::string MenuItemText(const CommandSpec& command);

// Every command of the menu, in no particular order.
[[nodiscard]] std::span<const CommandSpec> CommandTable();
// The entry for id, or null.
[[nodiscard]] const CommandSpec* FindCommand(int id);

// One menu of the menu bar: its title and command ids; 0 is a separator.
struct MenuSpec {
  const char* title;
  std::span<const int> items;
};
[[nodiscard]] std::span<const MenuSpec> MenuTable();

// The toolbar's buttons in order; 0 is a separator.
[[nodiscard]] std::span<const int> ToolbarButtons();

// The accelerator table: a key sequence in QKeySequence's portable text form
// and the command it sends.
struct AcceleratorSpec {
  const char* keys;
  int command;
};
[[nodiscard]] std::span<const AcceleratorSpec> AcceleratorTable();
// Keys beside the accelerator table, as desktop programs have them. Unlike
// the accelerators they act only while their command is enabled, exactly as
// the menu item does.
[[nodiscard]] std::span<const AcceleratorSpec> DesktopKeyTable();

// Texts of the string table used by the frame.
inline constexpr char kAppTitle[] = "Vobix! Viewer";
inline constexpr char kIdleMessage[] = "Ready";
inline constexpr char kNotePaneTemplate[] = " Note 0 Of 0 ";
inline constexpr char kUserLabel[] = "For User:";
inline constexpr char kNoNotesFound[] =
    "Vobix! Viewer has failed to find any notes on your PC. Do a hotsync and try again. If you "
    "see this message after the hotsync then reinstall Vobix! Viewer. If you still see this "
    "message after the reinstall then contact the Tarnwick Team.";

}  // namespace vobix
