/*
 * Holds the viewer's commands as one constant table, each row joining a command's id, texts and
 * keys to the CMainFrame methods that run it and update it. CommandTable and MenuTitles hand out
 * views of the static arrays, so nothing is copied and the views stay valid while the program
 * runs. MenuItemText builds the text of a menu item from a row, joining the caption and the key
 * hint with a tab.
 */
#include "ui/commands.h"

#include <array>

#include "ui/main_frame.h"
#include "ui/resource.h"

namespace vobix {
namespace {

using F = CMainFrame;

// The type is spelled out because std::array cannot deduce its element type from an empty list.
// Each row has two key lists, and this fills the ones that are empty.
constexpr std::array<const char*, 0> kNoKeys{};
constexpr std::array kSaveKeys = {"Ctrl+S"};
constexpr std::array kPrintKeys = {"Ctrl+P"};
constexpr std::array kExitKeys = {"Ctrl+Q"};
// The key lists are separate from the key text shown in the menu. For Copy that text is part of
// the caption, so changing a key here means changing the caption in its row too.
constexpr std::array kCopyKeys = {"Ctrl+C", "Ctrl+Ins"};
constexpr std::array kFirstKeys = {"Home"};
// The row's hint names just the first of these, "Left"; the others work without being shown in the
// menu item.
constexpr std::array kPrevKeys = {"Left", "Up", "PgUp"};
constexpr std::array kPrevEnabledKeys = {"Backspace"};
constexpr std::array kNextKeys = {"Right", "Down", "PgDown"};
constexpr std::array kNextEnabledKeys = {"Space"};
constexpr std::array kLastKeys = {"End"};
constexpr std::array kHelpKeys = {"F1"};
constexpr std::array kOverviewKeys = {"G"};

// Menu by menu, each menu's items in order. The Edit menu opens with a
// separator; the Help menu's two items have no prompt.
const std::array kCommands = {
    CommandRow{ID_FILE_SAVEBITMAP, "&Save As...", "Save the current note to a file as a bitmap", "Save to file",
                0, "Ctrl+S", Menu::kFile, false, false, kNoKeys, kSaveKeys, &F::OnFileSaveBitmap,
                &F::OnUpdateNoteCommands, false},
    CommandRow{ID_FILE_PRINT, "&Print", "Print the current note", "Print", 1, "Ctrl+P", Menu::kFile, false,
                false, kNoKeys, kPrintKeys, &F::OnFilePrint, &F::OnUpdateNoteCommands, false},
    CommandRow{ID_APP_EXIT, "E&xit", "Quit the application; prompts to save documents", "Exit", -1, "Ctrl+Q",
                Menu::kFile, false, false, kNoKeys, kExitKeys, &F::OnAppExit, nullptr, false},
    CommandRow{ID_EDIT_COPY, "&Copy\tCtrl+C", "Copy the current note and put it on the Clipboard", "Copy", 2, "",
                Menu::kEdit, true, true, kCopyKeys, kNoKeys, &F::OnEditCopy, &F::OnUpdateNoteCommands, false},
    CommandRow{ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the toolbar", "Toggle ToolBar", -1, "", Menu::kView,
                false, false, kNoKeys, kNoKeys, &F::OnViewToolbar, &F::OnUpdateViewToolbar, true},
    CommandRow{ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar", "Toggle StatusBar", -1, "",
                Menu::kView, false, false, kNoKeys, kNoKeys, &F::OnViewStatusBar, &F::OnUpdateViewStatusBar,
                true},
    CommandRow{ID_VIEW_OVERVIEW, "&Overview", "Show every note at once; choose one to view it", "Overview", 7, "G",
                Menu::kView, true, true, kOverviewKeys, kNoKeys, &F::OnViewOverview, &F::OnUpdateViewOverview, true},
    CommandRow{ID_NOTES_FIRST, "&First\t", "Go to first note", "First", 3, "Home", Menu::kNotes, false, true,
                kFirstKeys, kNoKeys, &F::OnNotesFirst, &F::OnUpdateNotesFirstPrev, false},
    CommandRow{ID_NOTES_PREV, "&Prev", "Go to previous note", "Prev", 4, "Left", Menu::kNotes, false, false,
                kPrevKeys, kPrevEnabledKeys, &F::OnNotesPrev, &F::OnUpdateNotesFirstPrev, false},
    CommandRow{ID_NOTES_NEXT, "&Next", "Go to next note", "Next", 5, "Right", Menu::kNotes, false, false,
                kNextKeys, kNextEnabledKeys, &F::OnNotesNext, &F::OnUpdateNotesNextLast, false},
    CommandRow{ID_NOTES_LAST, "&Last", "Go to last note", "Last", 6, "End", Menu::kNotes, false, false, kLastKeys,
                kNoKeys, &F::OnNotesLast, &F::OnUpdateNotesNextLast, false},
    CommandRow{ID_HELP_VIEWER, "&Help With Vobix! Viewer", "", "", -1, "F1", Menu::kHelp, false, false, kNoKeys,
                kHelpKeys, &F::OnHelpViewer, nullptr, false},
    CommandRow{ID_APP_ABOUT, "&About Vobix! Viewer...", "", "", -1, "", Menu::kHelp, false, false, kNoKeys,
                kNoKeys, &F::OnAppAbout, nullptr, false},
};

// In the same order as the menus follow one another in the table above.
constexpr std::array kMenuTitles = {"&File", "&Edit", "&View", "&Notes", "&Help"};

}  // namespace

std::span<const CommandRow> CommandTable() { return kCommands; }

std::span<const char* const> MenuTitles() { return kMenuTitles; }

// "&Save As..." with the hint "Ctrl+S" becomes "&Save As...", a tab and "Ctrl+S".
std::string MenuItemText(const CommandRow& command) {
  std::string text = command.menuText;
  // A missing hint has to be an empty string, not null, as it is read here. Copy leaves through
  // this line with the key in its caption untouched.
  if (*command.keyHint == '\0') return text;
  // A text may end in a tab with no key after it ("&First\t").
  const std::size_t tab = text.find('\t');
  if (tab != std::string::npos) {
    // Keeps a caption from getting a second key. No row in the table has both a key in its caption
    // and a hint, so this matters for rows added later.
    if (tab + 1 != text.size()) return text;  // names its key already
    // Drops the trailing tab so that the line below does not double it: "&First\t" has its tab at
    // 6 and a size of 7, is cut to "&First", and then gets one tab and "Home".
    text.erase(tab);
  }
  return text + '\t' + command.keyHint;
}

}  // namespace vobix
