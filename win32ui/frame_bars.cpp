// The frame's menus, keys and bars, all built from the command table.

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "app/command_ids.h"
#include "app/commands.h"
#include "app/vobix_viewer_app.h"
#include "platform/win32/text.h"
#include "win32ui/dpi.h"
#include "win32ui/main_frame.h"
#include "win32ui/resource_ids.h"

namespace vobix::win32ui {

namespace {

// Accelerators carry an index into the frame's keys from here on, so that a
// key that acts only while its command is enabled can be told apart.
constexpr WORD kKeyBase = 0x6000;

struct KeyName {
  const char* name;
  WORD vk;
};

// Matched exactly, case included, against what is left of a key's text once its modifiers are
// gone.
constexpr KeyName kKeyNames[] = {
    {"Home", VK_HOME},   {"End", VK_END},      {"Left", VK_LEFT},       {"Right", VK_RIGHT},
    {"Up", VK_UP},       {"Down", VK_DOWN},    {"PgUp", VK_PRIOR},      {"PgDown", VK_NEXT},
    {"Ins", VK_INSERT},  {"Space", VK_SPACE},  {"Backspace", VK_BACK},  {"F1", VK_F1},
};

// "Ctrl+C", "PgUp", "G" as an accelerator; false for a name not known here.
bool ParseKey(std::string_view text, ACCEL* accel) {
  // For letters and digits the virtual-key code equals the upper-case character, which is why a
  // single character can be copied straight into the key below.
  accel->fVirt = FVIRTKEY;
  // Takes one modifier off the front per turn, in whatever order they come: "Ctrl+Shift+G" leaves
  // "G" with FCONTROL and FSHIFT added to the flags.
  for (;;) {
    if (text.starts_with("Ctrl+")) {
      accel->fVirt |= FCONTROL;
      text.remove_prefix(5);
    } else if (text.starts_with("Shift+")) {
      accel->fVirt |= FSHIFT;
      text.remove_prefix(6);
    } else if (text.starts_with("Alt+")) {
      accel->fVirt |= FALT;
      text.remove_prefix(4);
    } else {
      break;
    }
  }
  if (text.size() == 1 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9'))) {
    accel->key = static_cast<WORD>(text[0]);
    return true;
  }
  for (const KeyName& key : kKeyNames) {
    if (text == key.name) {
      accel->key = key.vk;
      return true;
    }
  }
  return false;
}

}  // namespace

// Makes one popup per menu title and fills it with the commands whose menu number equals the
// title's index, in table order. Attached popups belong to the bar, and the bar to the window, so
// they are destroyed with it and no handles are kept here.
void CMainFrame::CreateMenus() {
  HMENU bar = ::CreateMenu();
  for (std::size_t m = 0; m < MenuTitles().size(); ++m) {
    HMENU popup = ::CreatePopupMenu();
    for (const CommandRow& command : CommandTable()) {
      if (static_cast<std::size_t>(command.menu) != m || !IsWin32Command(command.id)) continue;
      if (command.menuSeparatorBefore) ::AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
      ::AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(command.id), win32::Widen(MenuItemText(command)).c_str());
    }
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), win32::Widen(MenuTitles()[m]).c_str());
  }
  ::SetMenu(m_hWnd, bar);
}

// Builds the accelerator table and m_keys side by side: an accelerator's command is kKeyBase plus
// the index of its entry in m_keys, so the third key gets 0x6002. OnKeyCommand relies on this to
// find the command again. A command may have several keys, each with its own entry.
void CMainFrame::CreateAccelerators() {
  std::vector<ACCEL> table;
  m_keys.clear();
  const auto add = [&](const char* name, int id, bool whileEnabled) {
    ACCEL accel{};
    // Leaves before either list grows, so a name that cannot be parsed does not shift the
    // numbering.
    if (!ParseKey(name, &accel)) return;
    accel.cmd = static_cast<WORD>(kKeyBase + m_keys.size());
    m_keys.push_back(KeyCommand{id, whileEnabled});
    table.push_back(accel);
  };
  for (const CommandRow& command : CommandTable()) {
    if (!IsWin32Command(command.id)) continue;
    for (const char* key : command.keys) add(key, command.id, false);
    for (const char* key : command.enabledKeys) add(key, command.id, true);
  }
  m_hAccel = ::CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
}

// True means the message was used up as a key command, and the caller must not translate or
// dispatch it as well.
bool CMainFrame::TranslateKeys(MSG* msg) {
  if (m_hAccel == nullptr || m_hWnd == nullptr) return false;
  // Keys meant for a window outside the frame, such as a separate dialog, are left to that window.
  if (msg->hwnd != m_hWnd && ::IsChild(m_hWnd, msg->hwnd) == FALSE) return false;
  // A dropped-down user list keeps its own keys.
  if (m_hUserCombo != nullptr && ::SendMessageW(m_hUserCombo, CB_GETDROPPEDSTATE, 0, 0) != 0) return false;
  // Works on a copy: when no accelerator matches, the caller's message still names the child
  // window it was meant for.
  MSG translated = *msg;
  translated.hwnd = m_hWnd;
  // The accelerator's WM_COMMAND comes through the frame's procedure; the
  // keys are told apart from the menu's commands by their range.
  return ::TranslateAcceleratorW(m_hWnd, m_hAccel, &translated) != 0;
}

void CMainFrame::UpdateMenu(HMENU menu) {
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const UINT id = ::GetMenuItemID(menu, i);
    // Separators report 0 and items that open a submenu report -1; neither is a command to enable
    // or check.
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    const int command = static_cast<int>(id);
    ::EnableMenuItem(menu, id, MF_BYCOMMAND | (IsEnabled(command) ? MF_ENABLED : MF_GRAYED));
    bool checked = false;
    if (command == ID_VIEW_TOOLBAR) checked = m_bToolBarShown;
    if (command == ID_VIEW_STATUS_BAR) checked = ::IsWindowVisible(m_hStatusBar) != 0;
    ::CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
  }
}

void CMainFrame::UpdateCommandStates() {
  if (m_hToolBar != nullptr) {
    for (const CommandRow& command : CommandTable()) {
      if (command.builtInImage < 0 || !IsWin32Command(command.id)) continue;
      const bool enabled = IsEnabled(command.id);
      const LRESULT state = ::SendMessageW(m_hToolBar, TB_ISBUTTONENABLED, static_cast<WPARAM>(command.id), 0);
      // Sends only on a difference, so repeated calls do not touch buttons already in the right
      // state.
      if ((state != 0) != enabled) {
        ::SendMessageW(m_hToolBar, TB_ENABLEBUTTON, static_cast<WPARAM>(command.id), MAKELPARAM(enabled, 0));
      }
    }
  }
  // The qualification is needed: inside the class, the plain name finds the member function, which
  // only returns the stored text.
  const std::wstring pane = win32::Widen(vobix::NotePaneText(m_app));
  if (pane != m_notePane) {
    // Stored before the panes are fitted, because FitStatusPanes measures m_notePane.
    m_notePane = pane;
    FitStatusPanes();
    if (m_hStatusBar != nullptr) ::SendMessageW(m_hStatusBar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(pane.c_str()));
  }
}

// The text as of the last UpdateCommandStates, not one worked out anew.
std::wstring CMainFrame::NotePaneText() const { return m_notePane; }

int CMainFrame::NotePaneWidth() const {
  if (m_hStatusBar == nullptr) return 0;
  RECT part{};
  ::SendMessageW(m_hStatusBar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
  return part.right - part.left;
}

void CMainFrame::FitStatusPanes() {
  if (m_hStatusBar == nullptr) return;
  // The note pane as wide as the wider of its template (" Note 0 Of 0 ") and
  // the text it shows; the message pane takes the rest.
  const HDC dc = ::GetDC(m_hStatusBar);
  // A device context starts with a default font; without the bar's own font selected, the widths
  // measured would not be those drawn.
  const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(m_hStatusBar, WM_GETFONT, 0, 0)));
  int text = 0;
  for (const std::wstring& shown : {win32::Widen(kNotePaneTemplate), m_notePane}) {
    SIZE size{};
    ::GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    text = std::max(text, static_cast<int>(size.cx));
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hStatusBar, dc);
  // Filled with the horizontal border width, the vertical one, and the gap between panes; the
  // vertical one plays no part in the width.
  int borders[3] = {};
  ::SendMessageW(m_hStatusBar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  RECT client;
  ::GetClientRect(m_hStatusBar, &client);
  // Room for the pane's edges and the size grip beside it.
  const int grip = SystemMetricForDpi(SM_CXVSCROLL, m_dpi);
  const int pane = text + 2 * borders[0] + 2 * borders[2] + 8;
  // The values are right edges, and -1 runs the last pane to the end of the bar. With a text of
  // 80, borders of 0 and 2, a client width of 600 and a grip of 17, the note pane is 92 and the
  // message pane ends at 491. A bar too narrow for both gives 0.
  const int parts[2] = {std::max(0, static_cast<int>(client.right) - pane - grip), -1};
  ::SendMessageW(m_hStatusBar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
}

bool CMainFrame::CreateStatusBar() {
  m_hStatusBar = ::CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(AFX_IDW_STATUS_BAR)), m_hInstance,
                                   nullptr);
  if (m_hStatusBar == nullptr) return false;
  if (m_hFont != nullptr) ::SendMessageW(m_hStatusBar, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
  ShowPrompt(0);
  // Makes the next call see the note text as changed, so the new bar gets its panes and text even
  // when the note is the same as before.
  m_notePane.clear();
  UpdateCommandStates();
  return true;
}

void CMainFrame::ShowPrompt(int id) {
  if (m_hStatusBar == nullptr) return;
  // Both 0 and an identifier the table does not have lead to the idle message.
  const CommandRow* row = id != 0 ? FindCommand(id) : nullptr;
  const char* text = row != nullptr ? row->prompt : kIdleMessage;
  ::SendMessageW(m_hStatusBar, SB_SETTEXTW, 0 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(win32::Widen(text).c_str()));
}

}  // namespace vobix::win32ui

namespace vobix::win32ui {

// Undoes the numbering of CreateAccelerators: with five keys, 0x6000 to 0x6004 are accepted. False
// leaves a command outside that range to the caller.
bool CMainFrame::OnKeyCommand(int cmd) {
  if (cmd < kKeyBase || cmd >= kKeyBase + static_cast<int>(m_keys.size())) return false;
  const KeyCommand& key = m_keys[static_cast<std::size_t>(cmd - kKeyBase)];
  // The same command can be reached by both kinds of key, so the choice depends on the key pressed
  // and not on the command.
  if (key.whileEnabled) {
    OnEnabledCommand(key.id);
  } else {
    OnCommand(key.id);
  }
  return true;
}

}  // namespace vobix::win32ui
