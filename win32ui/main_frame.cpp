/*
 * Creates the viewer's frame window, lays out its bars around the note view and turns window
 * messages into commands. LoadFrame creates the window; during that call WndProc ties the handle
 * to its CMainFrame, and OnMessage builds the child windows on WM_CREATE. Menu, toolbar and wheel
 * input meet in OnCommand, which changes the app or a bar and then refreshes the command states.
 * Sizes are kept at 96 dpi and scaled by m_dpi, so that must be current before anything is laid
 * out.
 */
#include "win32ui/main_frame.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "app/command_ids.h"
#include "app/commands.h"
#include "app/vobix_viewer_app.h"
#include "app/window_texts.h"
#include "platform/paths.h"
#include "platform/win32/text.h"
#include "win32ui/dpi.h"
#include "win32ui/note_view.h"
#include "win32ui/resource_ids.h"

namespace vobix::win32ui {

namespace {

constexpr wchar_t kFrameClass[] = L"VobixViewerFrame";

}  // namespace

bool IsWin32Command(int id) {
  switch (id) {
    case ID_FILE_EXPORT_ALL:
    case ID_VIEW_OVERVIEW:
      return false;
    default:
      return FindCommand(id) != nullptr;
  }
}

CMainFrame::CMainFrame(CVobixViewerApp& app, HINSTANCE instance) : m_app(app), m_hInstance(instance) {}

// The window goes first, because its controls may still use the images and the font. If the user
// has already closed it, WndProc has set m_hWnd to null on WM_NCDESTROY, so it is not destroyed
// twice.
CMainFrame::~CMainFrame() {
  if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
  if (m_hAccel != nullptr) ::DestroyAcceleratorTable(m_hAccel);
  if (m_hImages != nullptr) ::ImageList_Destroy(m_hImages);
  if (m_hFont != nullptr) ::DeleteObject(m_hFont);
}

bool CMainFrame::LoadFrame() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (::GetClassInfoExW(m_hInstance, kFrameClass, &wc) == FALSE) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WndProc;
    wc.hInstance = m_hInstance;
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = ::LoadIconW(m_hInstance, MAKEINTRESOURCEW(IDR_MAINFRAME));
    wc.hIconSm = static_cast<HICON>(::LoadImageW(m_hInstance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    wc.lpszClassName = kFrameClass;
    if (::RegisterClassExW(&wc) == 0) return false;
  }
  // The size settings are the window rectangle's at 96 dpi, taken as they
  // are (the drag minimum applies only to dragging), and scaled to the
  // screen's DPI; the window's own DPI is known once it exists.
  m_dpi = SystemDpi();
  // WM_CREATE runs inside CreateWindowExW and sets m_dpi again from the window itself. The value
  // the size was scaled with is kept here, so that a difference can be seen afterwards.
  const UINT createdAt = m_dpi;
  m_hWnd = ::CreateWindowExW(0, kFrameClass, win32::Widen(kAppTitle).c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                             CW_USEDEFAULT, CW_USEDEFAULT, ScaleToDpi(m_app.WindowWidth(), m_dpi),
                             ScaleToDpi(m_app.WindowHeight(), m_dpi), nullptr, nullptr, m_hInstance, this);
  if (m_hWnd == nullptr) return false;
  if (m_dpi != createdAt) {
    // Made on a monitor of another DPI than the system's.
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, ScaleToDpi(m_app.WindowWidth(), m_dpi),
                   ScaleToDpi(m_app.WindowHeight(), m_dpi), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  }
  UpdateTitle();
  UpdateCommandStates();
  return m_hView != nullptr && m_hToolBar != nullptr && m_hStatusBar != nullptr;
}

LRESULT CALLBACK CMainFrame::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // m_hWnd is stored this early because CreateWindowExW has not returned yet when OnCreate needs
  // the handle. Messages before this one find no frame and get the default handling.
  if (message == WM_NCCREATE) {
    auto* frame = static_cast<CMainFrame*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    frame->m_hWnd = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
  }
  auto* frame = reinterpret_cast<CMainFrame*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (frame == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    frame->m_hWnd = nullptr;
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return frame->OnMessage(message, wParam, lParam);
}

LRESULT CMainFrame::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // On -1 CreateWindowExW destroys the window and returns null, so LoadFrame fails too.
      return OnCreate() ? 0 : -1;
    case WM_SIZE:
      RecalcLayout();
      return 0;
    // Only a rectangle that passes unchanged is stored as the user's size; a corrected one is not.
    case WM_SIZING:
      // The correction moves the right and bottom edges whichever is dragged.
      if (OnSizing(reinterpret_cast<RECT*>(lParam), m_dpi)) OnUserSized(*reinterpret_cast<RECT*>(lParam));
      return TRUE;
    case WM_SETFOCUS:
      if (m_hView != nullptr) ::SetFocus(m_hView);
      return 0;
    case WM_COMMAND:
      // A key has 1 in the high word and a menu item 0, both with a null lParam, while a control
      // sends its handle. A key that OnKeyCommand turns down falls through to OnCommand.
      // Notifications from controls other than the toolbar are dropped.
      if (LOWORD(wParam) == IDC_USER_COMBO && HIWORD(wParam) == CBN_SELCHANGE) {
        OnSelChangeUser();
      } else if (HIWORD(wParam) == 1 && lParam == 0 && OnKeyCommand(LOWORD(wParam))) {
        // a key of the table
      } else if (lParam == 0 || reinterpret_cast<HWND>(lParam) == m_hToolBar) {
        OnCommand(LOWORD(wParam));
      }
      return 0;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lParam), lParam);
    case WM_INITMENUPOPUP:
      UpdateMenu(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_MENUSELECT:
      ShowPrompt((HIWORD(wParam) & MF_POPUP) != 0 || HIWORD(wParam) == 0xFFFF ? 0 : LOWORD(wParam));
      return 0;
    case WM_EXITMENULOOP:
      ShowPrompt(0);
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // Windows may end the program as soon as this returns: what is kept
      // at exit is kept now.
      if (wParam != FALSE && m_onSessionEnd) {
        // Moved out and cleared before the call, so that it runs at most once even if the message
        // comes again meanwhile. When the session's end is called off, wParam is FALSE and the
        // function is kept.
        const std::function<void()> onEnd = std::move(m_onSessionEnd);
        m_onSessionEnd = nullptr;
        onEnd();
      }
      return 0;
    case WM_CLOSE:
      ::DestroyWindow(m_hWnd);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// The DPI comes first because the font is made for it. The wheel hook captures this, so the frame
// must outlive the view; the destructor sees to that by destroying the window with its children.
bool CMainFrame::OnCreate() {
  m_dpi = WindowDpi(m_hWnd);
  m_hFont = CreateMessageFontForDpi(m_dpi);
  m_hView =
      CreateNoteView(m_hWnd, m_hInstance, NoteViewHooks{&m_app, [this](int delta) { OnViewWheel(delta); }});
  if (m_hView == nullptr) return false;
  CreateMenus();
  CreateAccelerators();
  if (!CreateToolBar()) return false;
  // Whether the user bar exists is decided once, here.
  if (m_app.Users().size() >= 2 && !CreateUserBar()) return false;
  if (!CreateStatusBar()) return false;
  // A note file dropped anywhere on the window opens.
  ::DragAcceptFiles(m_hWnd, TRUE);
  return true;
}

// Gives the view what the visible bars leave. In a client area 600 high, a top bar of 28 and a
// status bar of 22 make top 28, bottom 578 and the view 550 high. IsWindowVisible is also false
// while the frame itself is hidden, so bars count only once it is shown.
void CMainFrame::RecalcLayout() {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int top = 0;
  int bottom = client.bottom;
  HWND topBar = m_hReBar != nullptr ? m_hReBar : m_hToolBar;
  if (topBar != nullptr && ::IsWindowVisible(topBar)) {
    ::SendMessageW(topBar, WM_SIZE, 0, 0);
    if (topBar == m_hToolBar) ::SendMessageW(m_hToolBar, TB_AUTOSIZE, 0, 0);
    RECT bar;
    ::GetWindowRect(topBar, &bar);
    top = bar.bottom - bar.top;
  }
  if (m_hStatusBar != nullptr && ::IsWindowVisible(m_hStatusBar)) {
    ::SendMessageW(m_hStatusBar, WM_SIZE, 0, 0);
    RECT bar;
    ::GetWindowRect(m_hStatusBar, &bar);
    bottom -= bar.bottom - bar.top;
    FitStatusPanes();
  }
  if (m_hView != nullptr) {
    ::MoveWindow(m_hView, 0, top, client.right, std::max(0L, static_cast<LONG>(bottom - top)), TRUE);
  }
}

// Height and width are checked separately. At 96 dpi a height of 344 passes, while 300 becomes
// 345: one more than the minimum, so the corrected rectangle passes when checked again.
bool CMainFrame::OnSizing(RECT* rect, UINT dpi) {
  bool accept = true;
  if (rect->bottom - rect->top < ScaleToDpi(kMinDragHeight, dpi)) {
    rect->bottom = rect->top + ScaleToDpi(kMinDragHeight + 1, dpi);
    accept = false;
  }
  if (rect->right - rect->left < ScaleToDpi(kMinDragWidth, dpi)) {
    rect->right = rect->left + ScaleToDpi(kMinDragWidth + 1, dpi);
    accept = false;
  }
  return accept;
}

void CMainFrame::OnUserSized(const RECT& rect) {
  // Kept as the window rectangle the user left, at 96 dpi: the next run
  // opens at it, on a screen of any DPI.
  m_app.SetWindowSize(ScaleFromDpi(rect.right - rect.left, m_dpi), ScaleFromDpi(rect.bottom - rect.top, m_dpi));
}

void CMainFrame::OnDpiChanged(UINT dpi, const RECT& suggested) {
  if (dpi == 0) return;
  m_dpi = dpi;
  const HFONT font = CreateMessageFontForDpi(m_dpi);
  if (font != nullptr) {
    // The controls use the font without owning it, so they get the new one before the old is
    // deleted. If no font could be made, the old one stays.
    for (HWND control : {m_hStatusBar, m_hUserLabel, m_hUserCombo}) {
      if (control != nullptr) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (m_hFont != nullptr) ::DeleteObject(m_hFont);
    m_hFont = font;
  }
  LoadToolbarPictures();
  if (m_hReBar != nullptr) FitBands();
  ::SetWindowPos(m_hWnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // SetWindowPos brings a WM_SIZE only when the size changes, but the bars may need a new layout
  // even without that.
  RecalcLayout();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CMainFrame::RepaintNow() {
  if (m_hView != nullptr) {
    ::InvalidateRect(m_hView, nullptr, TRUE);
    ::UpdateWindow(m_hView);
  }
  // The pane too: while a message box is open, no idle update runs.
  UpdateCommandStates();
}

bool CMainFrame::IsEnabled(int id) const {
  const CommandRow* row = FindCommand(id);
  return row != nullptr && IsWin32Command(id) && CommandEnabled(*row, m_app);
}

void CMainFrame::OnEnabledCommand(int id) {
  if (IsEnabled(id)) OnCommand(id);
}

// Does not ask whether the command is enabled; callers that need this use OnEnabledCommand. A row
// with a step never reaches the switch.
void CMainFrame::OnCommand(int id) {
  const CommandRow* row = FindCommand(id);
  if (row == nullptr || !IsWin32Command(id)) return;
  if (row->step) {
    OnStep(id);
  } else {
    switch (id) {
      case ID_FILE_OPEN: OnFileOpen(); break;
      case ID_FILE_SAVEBITMAP: OnFileSaveBitmap(); break;
      case ID_FILE_PRINT: OnFilePrint(); break;
      // WM_CLOSE is sent, not posted, so the window is already gone here, and returning skips the
      // update of its controls.
      case ID_APP_EXIT: ::SendMessageW(m_hWnd, WM_CLOSE, 0, 0); return;
      case ID_EDIT_COPY: OnEditCopy(); break;
      case ID_VIEW_TOOLBAR: OnViewToolbar(); break;
      case ID_VIEW_STATUS_BAR: OnViewStatusBar(); break;
      case ID_HELP_VIEWER: OnHelpViewer(); break;
      case ID_HELP_KEYS: OnHelpKeys(); break;
      case ID_APP_ABOUT: OnAppAbout(); break;
      default: break;
    }
  }
  UpdateCommandStates();
}

void CMainFrame::OnStep(int id) {
  m_app.StepNote(*FindCommand(id)->step);
  // Whether or not the selection moved, the view is repainted at once.
  RepaintNow();
}

// A count of 2 sends ID_NOTES_PREV twice, and -1 sends ID_NOTES_NEXT once. The enabled state is
// asked anew for each notch, since the step before may have changed it.
void CMainFrame::OnViewWheel(int delta) {
  // One note per notch; a finer wheel adds its small steps up to a notch.
  for (int notches = m_wheel.Add(delta); notches != 0; notches += notches > 0 ? -1 : 1) {
    OnEnabledCommand(notches > 0 ? ID_NOTES_PREV : ID_NOTES_NEXT);
  }
}

// The item data, not the list position, is the index SwitchToUser takes. Without a selection, or
// when the switch is refused, view and focus stay as they are.
void CMainFrame::OnSelChangeUser() {
  if (m_hUserCombo == nullptr) return;
  const LRESULT position = ::SendMessageW(m_hUserCombo, CB_GETCURSEL, 0, 0);
  if (position == CB_ERR) return;
  const LRESULT index = ::SendMessageW(m_hUserCombo, CB_GETITEMDATA, static_cast<WPARAM>(position), 0);
  if (index == CB_ERR || !m_app.SwitchToUser(static_cast<int>(index))) return;
  RepaintNow();
  // The keys go on to the notes.
  ::SetFocus(m_hView);
}

// Only the first of several dropped files is opened. Its path is copied out before DragFinish
// frees the drop's memory.
void CMainFrame::OnDropFiles(HDROP drop) {
  std::string path;
  if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
    const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    ::DragQueryFileW(drop, 0, name.data(), length + 1);
    name.resize(length);
    path = win32::Narrow(name);
  }
  ::DragFinish(drop);
  if (!path.empty()) OpenNoteFile(path);
}

void CMainFrame::OpenNoteFile(const std::string& path) {
  const CVobixViewerApp::ChosenFile outcome = m_app.ShowChosenFile(path);
  if (outcome == CVobixViewerApp::ChosenFile::kShown && m_hDlgBar != nullptr) {
    // The file stands on its own: the user list no longer says what is shown.
    ShowBand(AFX_IDW_DIALOGBAR, false);
    RecalcLayout();
  }
  UpdateTitle();
  RepaintNow();
}

void CMainFrame::UpdateTitle() {
  const std::string title = WindowTitle(m_app.IsOpenedDirectly(), m_app.GetCurrentFile());
  ::SetWindowTextW(m_hWnd, win32::Widen(title).c_str());
}

void CMainFrame::OnViewToolbar() {
  m_bToolBarShown = !m_bToolBarShown;
  if (m_hReBar == nullptr) {
    ::ShowWindow(m_hToolBar, m_bToolBarShown ? SW_SHOW : SW_HIDE);
  } else {
    // Only the toolbar's band: the user list keeps its own.
    ShowBand(AFX_IDW_TOOLBAR, m_bToolBarShown);
  }
  RecalcLayout();
}

// The band is looked up by id because its index changes when bands are reordered. With the toolbar
// hidden and the user list shown, the loop finds one band without RBBS_HIDDEN and the rebar stays;
// with both hidden it goes too. Callers run RecalcLayout afterwards, as the height may have
// changed.
void CMainFrame::ShowBand(UINT id, bool show) {
  const LRESULT band = ::SendMessageW(m_hReBar, RB_IDTOINDEX, id, 0);
  if (band < 0) return;
  ::SendMessageW(m_hReBar, RB_SHOWBAND, static_cast<WPARAM>(band), show ? TRUE : FALSE);
  // A rebar without a band shown takes no room at all.
  bool any = false;
  const auto count = static_cast<UINT>(::SendMessageW(m_hReBar, RB_GETBANDCOUNT, 0, 0));
  for (UINT i = 0; i < count; ++i) {
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_STYLE;
    ::SendMessageW(m_hReBar, RB_GETBANDINFOW, i, reinterpret_cast<LPARAM>(&info));
    any = any || (info.fStyle & RBBS_HIDDEN) == 0;
  }
  ::ShowWindow(m_hReBar, any ? SW_SHOW : SW_HIDE);
}

// The window's own visibility is the state here; unlike the toolbar, this bar has no flag.
void CMainFrame::OnViewStatusBar() {
  ::ShowWindow(m_hStatusBar, ::IsWindowVisible(m_hStatusBar) ? SW_HIDE : SW_SHOW);
  RecalcLayout();
}

int CMainFrame::Scale(int size) const { return ScaleToDpi(size, m_dpi); }

}  // namespace vobix::win32ui
