#include "ui/commands.h"

#include <array>

#include "ui/resource.h"

namespace vobix {
namespace {

constexpr std::array kCommands = {
    CommandSpec{ID_FILE_SAVEBITMAP, "&Save As...", "Save the current note to a file as a bitmap",
                "Save to file", "document-save-as", 0, "Ctrl+S"},
    CommandSpec{ID_FILE_PRINT, "&Print", "Print the current note", "Print", "document-print", 1, "Ctrl+P"},
    CommandSpec{ID_APP_EXIT, "E&xit", "Quit the application; prompts to save documents", "Exit", "", -1, "Ctrl+Q"},
    CommandSpec{ID_EDIT_COPY, "&Copy\tCtrl+C", "Copy the current note and put it on the Clipboard",
                "Copy", "edit-copy", 2},
    CommandSpec{ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the toolbar", "Toggle ToolBar", "", -1},
    CommandSpec{ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar", "Toggle StatusBar",
                "", -1},
    CommandSpec{ID_NOTES_FIRST, "&First\t", "Go to first note", "First", "go-first", 3, "Home"},
    CommandSpec{ID_NOTES_PREV, "&Prev", "Go to previous note", "Prev", "go-previous", 4, "Left"},
    CommandSpec{ID_NOTES_NEXT, "&Next", "Go to next note", "Next", "go-next", 5, "Right"},
    CommandSpec{ID_NOTES_LAST, "&Last", "Go to last note", "Last", "go-last", 6, "End"},
    // The Help menu's two items have no prompt.
    CommandSpec{ID_HELP_VIEWER, "&Help With Vobix! Viewer", "", "", "", -1, "F1"},
    CommandSpec{ID_APP_ABOUT, "&About Vobix! Viewer...", "", "", "", -1},
};

constexpr std::array kFileMenu = {ID_FILE_SAVEBITMAP, ID_FILE_PRINT, ID_APP_EXIT};
constexpr std::array kEditMenu = {0, ID_EDIT_COPY};  // the separator comes first
constexpr std::array kViewMenu = {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR};
constexpr std::array kNotesMenu = {ID_NOTES_FIRST, ID_NOTES_PREV, ID_NOTES_NEXT, ID_NOTES_LAST};
constexpr std::array kHelpMenu = {ID_HELP_VIEWER, ID_APP_ABOUT};

const std::array kMenus = {
    MenuSpec{"&File", kFileMenu}, MenuSpec{"&Edit", kEditMenu}, MenuSpec{"&View", kViewMenu},
    MenuSpec{"&Notes", kNotesMenu}, MenuSpec{"&Help", kHelpMenu},
};

constexpr std::array kToolbar = {ID_FILE_SAVEBITMAP, ID_FILE_PRINT, 0, ID_EDIT_COPY, 0,
                                 ID_NOTES_FIRST, ID_NOTES_PREV, ID_NOTES_NEXT, ID_NOTES_LAST};

constexpr std::array kAccelerators = {
    AcceleratorSpec{"Home", ID_NOTES_FIRST},     AcceleratorSpec{"Left", ID_NOTES_PREV},
    AcceleratorSpec{"Up", ID_NOTES_PREV},        AcceleratorSpec{"PgUp", ID_NOTES_PREV},
    AcceleratorSpec{"Right", ID_NOTES_NEXT},     AcceleratorSpec{"Down", ID_NOTES_NEXT},
    AcceleratorSpec{"PgDown", ID_NOTES_NEXT},    AcceleratorSpec{"End", ID_NOTES_LAST},
    AcceleratorSpec{"Ctrl+C", ID_EDIT_COPY},     AcceleratorSpec{"Ctrl+Ins", ID_EDIT_COPY},
};

constexpr std::array kDesktopKeys = {
    AcceleratorSpec{"Ctrl+S", ID_FILE_SAVEBITMAP}, AcceleratorSpec{"Ctrl+P", ID_FILE_PRINT},
    AcceleratorSpec{"Ctrl+Q", ID_APP_EXIT},        AcceleratorSpec{"F1", ID_HELP_VIEWER},
    AcceleratorSpec{"Space", ID_NOTES_NEXT},       AcceleratorSpec{"Backspace", ID_NOTES_PREV},
};

}  // namespace

std::span<const CommandSpec> CommandTable() { return kCommands; }

const CommandSpec* FindCommand(int id) {
  for (const CommandSpec& c : kCommands) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

std::span<const MenuSpec> MenuTable() { return kMenus; }
std::span<const int> ToolbarButtons() { return kToolbar; }
std::span<const AcceleratorSpec> AcceleratorTable() { return kAccelerators; }
std::span<const AcceleratorSpec> DesktopKeyTable() { return kDesktopKeys; }

std::string MenuItemText(const CommandSpec& command) {
  std::string text = command.menuText;
  if (*command.keyHint == '\0') return text;
  // A text may end in a tab with no key after it ("&First\t").
  const std::size_t tab = text.find('\t');
  if (tab != std::string::npos) {
    if (tab + 1 != text.size()) return text;  // names its key already
    text.erase(tab);
  }
  return text + '\t' + command.keyHint;
}

}  // namespace vobix
