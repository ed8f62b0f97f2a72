// The toolbar with the viewer's own pictures, the user bar with the
// "For User:" combo box, the rebar that holds both, and the notifications
// of the bars.

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/vobix_viewer_app.h"
#include "platform/win32/text.h"
#include "win32ui/main_frame.h"
#include "win32ui/resource_ids.h"

namespace vobix::win32ui {

namespace {

struct Strip {
  int resource;
  int width;
  int height;
};

// The pictures drawn for one, one and a half and two device pixels per
// pixel: the one that fits the screen's scale is shown as it is, never
// resampled.
Strip StripFor(UINT dpi) {
  if (dpi >= 192) return {IDB_TOOLBAR_32, 32, 32};
  if (dpi >= 144) return {IDB_TOOLBAR_24, 24, 24};
  return {IDB_TOOLBAR_16, 16, 15};
}

constexpr wchar_t kUserBarClass[] = L"VobixUserBar";

// The user bar's procedure: its controls' notifications go on to the frame.
LRESULT CALLBACK UserBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_COMMAND || message == WM_NOTIFY) {
    const auto frame = reinterpret_cast<HWND>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (frame != nullptr) return ::SendMessageW(frame, message, wParam, lParam);
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool RegisterUserBar(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (::GetClassInfoExW(instance, kUserBarClass, &wc) != FALSE) return true;
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = UserBarProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kUserBarClass;
  return ::RegisterClassExW(&wc) != 0;
}

}  // namespace

void CMainFrame::LoadToolbarPictures() {
  if (m_hToolBar == nullptr) return;
  const Strip strip = StripFor(Dpi());
  HIMAGELIST images = ::ImageList_Create(strip.width, strip.height, ILC_COLOR32, 8, 0);
  const auto bitmap = static_cast<HBITMAP>(
      ::LoadImageW(m_hInstance, MAKEINTRESOURCEW(strip.resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (images != nullptr && bitmap != nullptr) ::ImageList_Add(images, bitmap, nullptr);
  if (bitmap != nullptr) ::DeleteObject(bitmap);
  ::SendMessageW(m_hToolBar, TB_SETBITMAPSIZE, 0, MAKELPARAM(strip.width, strip.height));
  // The buttons as the toolbar makes them for a picture of that size.
  ::SendMessageW(m_hToolBar, TB_SETBUTTONSIZE, 0, MAKELPARAM(strip.width + 8, strip.height + 7));
  ::SendMessageW(m_hToolBar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  if (m_hImages != nullptr) ::ImageList_Destroy(m_hImages);
  m_hImages = images;
  ::SendMessageW(m_hToolBar, TB_AUTOSIZE, 0, 0);
}

bool CMainFrame::CreateToolBar() {
  // Raised buttons (not flat ones that show their edge only under the
  // mouse), with tooltips.
  m_hToolBar = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_TOOLTIPS | CCS_TOP | CCS_NODIVIDER,
                                 0, 0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(AFX_IDW_TOOLBAR)),
                                 m_hInstance, nullptr);
  if (m_hToolBar == nullptr) return false;
  ::SendMessageW(m_hToolBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  LoadToolbarPictures();
  std::vector<TBBUTTON> buttons;
  for (const CommandRow& command : CommandTable()) {
    if (command.builtInImage < 0 || !IsWin32Command(command.id)) continue;
    if (command.toolbarSeparatorBefore) {
      TBBUTTON separator{};
      separator.fsStyle = BTNS_SEP;
      buttons.push_back(separator);
    }
    TBBUTTON button{};
    button.iBitmap = command.builtInImage;
    button.idCommand = command.id;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_BUTTON;
    buttons.push_back(button);
  }
  ::SendMessageW(m_hToolBar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  ::SendMessageW(m_hToolBar, TB_AUTOSIZE, 0, 0);
  return true;
}

bool CMainFrame::CreateUserBar() {
  // The user bar: the label and the drop-down list, sorted by name.
  if (!RegisterUserBar(m_hInstance)) return false;
  m_hDlgBar = ::CreateWindowExW(WS_EX_CONTROLPARENT, kUserBarClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(AFX_IDW_DIALOGBAR)),
                                m_hInstance, m_hWnd);
  if (m_hDlgBar == nullptr) return false;
  m_hUserLabel = ::CreateWindowExW(0, WC_STATICW, win32::Widen(kUserLabel).c_str(),
                                   WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE | WS_GROUP, 0, 0, 0, 0, m_hDlgBar,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_USER_LABEL)), m_hInstance, nullptr);
  m_hUserCombo = ::CreateWindowExW(0, WC_COMBOBOXW, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP |
                                   CBS_DROPDOWNLIST | CBS_SORT, 0, 0, Scale(180), Scale(200), m_hDlgBar,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_USER_COMBO)), m_hInstance, nullptr);
  if (m_hUserLabel == nullptr || m_hUserCombo == nullptr) return false;
  ::SendMessageW(m_hUserLabel, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
  ::SendMessageW(m_hUserCombo, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
  FillUserCombo();

  m_hReBar = ::CreateWindowExW(WS_EX_TOOLWINDOW, REBARCLASSNAMEW, L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_BANDBORDERS |
                                   RBS_VARHEIGHT | CCS_NODIVIDER | CCS_TOP,
                               0, 0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(AFX_IDW_REBAR)),
                               m_hInstance, nullptr);
  if (m_hReBar == nullptr) return false;
  // The toolbar as the first band and the user bar as the second, each with
  // a gripper: the user can move them within the rebar.
  ::SetParent(m_hToolBar, m_hReBar);
  ::SetWindowLongPtrW(m_hToolBar, GWL_STYLE,
                      ::GetWindowLongPtrW(m_hToolBar, GWL_STYLE) | CCS_NORESIZE | CCS_NOPARENTALIGN);
  ::SetParent(m_hDlgBar, m_hReBar);
  for (const auto& [child, id] : {std::pair{m_hToolBar, AFX_IDW_TOOLBAR}, std::pair{m_hDlgBar, AFX_IDW_DIALOGBAR}}) {
    REBARBANDINFOW band{};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_ID;
    band.fStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP | RBBS_CHILDEDGE;
    band.hwndChild = child;
    band.wID = static_cast<UINT>(id);
    ::SendMessageW(m_hReBar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
  }
  FitBands();
  return true;
}

void CMainFrame::LayoutUserBar() {
  if (m_hDlgBar == nullptr) return;
  // The label as wide as its text in the bar's font; the list beside it.
  const HDC dc = ::GetDC(m_hUserLabel);
  const HGDIOBJ old = ::SelectObject(dc, m_hFont);
  const std::wstring label = win32::Widen(kUserLabel);
  SIZE text{};
  ::GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &text);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hUserLabel, dc);
  const int labelWidth = static_cast<int>(text.cx) + Scale(6);
  ::MoveWindow(m_hUserCombo, Scale(4) + labelWidth, 0, Scale(180), Scale(200), TRUE);
  RECT combo;
  ::GetWindowRect(m_hUserCombo, &combo);
  m_userBarSize = SIZE{Scale(4) + labelWidth + Scale(180) + Scale(4), combo.bottom - combo.top};
  ::MoveWindow(m_hUserLabel, Scale(4), 0, labelWidth, m_userBarSize.cy, TRUE);
}

void CMainFrame::FitBands() {
  LayoutUserBar();
  // The toolbar's band as wide and high as its buttons reach, with the
  // toolbar's own padding above them.
  SIZE toolbarSize{};
  const auto buttons = static_cast<int>(::SendMessageW(m_hToolBar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < buttons; ++i) {
    RECT button{};
    ::SendMessageW(m_hToolBar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
    toolbarSize.cx = std::max(toolbarSize.cx, button.right);
    toolbarSize.cy = std::max(toolbarSize.cy, button.bottom);
  }
  const struct {
    UINT id;
    SIZE child;
  } bands[] = {{AFX_IDW_TOOLBAR, toolbarSize}, {AFX_IDW_DIALOGBAR, m_userBarSize}};
  for (const auto& b : bands) {
    const LRESULT index = ::SendMessageW(m_hReBar, RB_IDTOINDEX, b.id, 0);
    if (index < 0) continue;
    REBARBANDINFOW band{};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_CHILDSIZE | RBBIM_SIZE;
    band.cxMinChild = static_cast<UINT>(b.child.cx);
    band.cyMinChild = static_cast<UINT>(b.child.cy);
    band.cx = static_cast<UINT>(b.child.cx + Scale(16));
    ::SendMessageW(m_hReBar, RB_SETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&band));
  }
}

void CMainFrame::FillUserCombo() {
  const std::string current = m_app.GetCurrentFile();
  const auto& users = m_app.Users();
  for (std::size_t i = 0; i < users.size(); ++i) {
    const CVobixUser& user = *users[i];
    // The list sorts: the position it returns is where the name went, and
    // the item data is the user's index.
    const LRESULT position =
        ::SendMessageW(m_hUserCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win32::Widen(user.GetName()).c_str()));
    if (position < 0) continue;
    ::SendMessageW(m_hUserCombo, CB_SETITEMDATA, static_cast<WPARAM>(position), static_cast<LPARAM>(i));
    if (user.GetFilePath() == current) ::SendMessageW(m_hUserCombo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
  }
  // The selection follows its name as later names sort in before it.
  for (LRESULT position = 0; position < ::SendMessageW(m_hUserCombo, CB_GETCOUNT, 0, 0); ++position) {
    const LRESULT index = ::SendMessageW(m_hUserCombo, CB_GETITEMDATA, static_cast<WPARAM>(position), 0);
    const CVobixUser* user = m_app.GetUser(static_cast<int>(index));
    if (user != nullptr && user->GetFilePath() == current) {
      ::SendMessageW(m_hUserCombo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    }
  }
}

LRESULT CMainFrame::OnNotify(const NMHDR& header, LPARAM lParam) {
  switch (header.code) {
    case TTN_GETDISPINFOW: {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      const CommandRow* row = FindCommand(static_cast<int>(header.idFrom));
      if (row != nullptr) {
        m_tip = win32::Widen(row->tooltip);
        info->lpszText = m_tip.data();
      }
      return 0;
    }
    case TBN_HOTITEMCHANGE: {
      // The prompt of the button under the mouse, as a menu item's.
      const auto* hot = reinterpret_cast<const NMTBHOTITEM*>(lParam);
      ShowPrompt((hot->dwFlags & HICF_LEAVING) != 0 ? 0 : hot->idNew);
      return 0;
    }
    case RBN_HEIGHTCHANGE:
      RecalcLayout();
      return 0;
    default:
      return 0;
  }
}

}  // namespace vobix::win32ui
