/*
 * Shows the current note, or a hint when there is none, in a child window that fits the note to
 * its size. CreateNoteView registers the class and passes the hooks to ViewProc, which keeps them
 * in the window's user data until it is destroyed. Painting reads the app through them, and wheel
 * turns go back to the frame by the same way.
 */
#include "win32ui/note_view.h"

#include <memory>
#include <utility>

#include "app/vobix_viewer_app.h"
#include "app/window_texts.h"
#include "notedb/vobix_note.h"
#include "platform/win32/text.h"
#include "render/screen_fit.h"
#include "win32ui/gdi_device_context.h"
#include "win32ui/resource_ids.h"

namespace vobix::win32ui {

namespace {

constexpr wchar_t kViewClass[] = L"VobixNoteView";

NoteViewHooks* HooksOf(HWND hwnd) {
  return reinterpret_cast<NoteViewHooks*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void PaintHint(HDC dc, RECT client) {
  const HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
  // One line in the middle, cut short with an ellipsis where the view is
  // narrower than the line.
  ::InflateRect(&client, -4, 0);
  ::DrawTextW(dc, win32::Widen(kOpenHint).c_str(), -1, &client,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  ::SelectObject(dc, oldFont);
}

// BeginPaint and EndPaint run even without hooks, as otherwise the area would stay invalid and
// WM_PAINT would keep coming.
LRESULT OnPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  const HDC dc = ::BeginPaint(hwnd, &ps);
  RECT client;
  ::GetClientRect(hwnd, &client);
  if (const NoteViewHooks* hooks = HooksOf(hwnd); hooks != nullptr && hooks->app != nullptr) {
    PaintNoteView(dc, client.right - client.left, client.bottom - client.top, *hooks->app);
  }
  ::EndPaint(hwnd, &ps);
  return 0;
}

LRESULT CALLBACK ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      // The window takes the hooks over from CreateNoteView here, and frees
      // them on WM_NCDESTROY.
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // The parameter points to CreateNoteView's own unique_ptr. Releasing it here leaves that one
      // empty, so the hooks have one owner; if creation fails before this message, the unique_ptr
      // still frees them.
      auto* hooks = static_cast<std::unique_ptr<NoteViewHooks>*>(create->lpCreateParams);
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hooks->release()));
      break;
    }
    case WM_NCDESTROY:
      std::unique_ptr<NoteViewHooks>(HooksOf(hwnd)).reset();
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      break;
    case WM_PAINT:
      return OnPaint(hwnd);
    case WM_ERASEBKGND:
      return 1;  // the paint fills the background itself, without a flash
    case WM_MOUSEWHEEL:
      if (const NoteViewHooks* hooks = HooksOf(hwnd); hooks != nullptr && hooks->onWheel) {
        hooks->onWheel(GET_WHEEL_DELTA_WPARAM(wParam));
      }
      return 0;
    // A child window does not take the focus on a click by itself, and keys go to the focused
    // window.
    case WM_LBUTTONDOWN:
      ::SetFocus(hwnd);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// The background is filled first because WM_ERASEBKGND leaves it alone. When FitNoteToClient gives
// no fit, only that background is shown.
void PaintNoteView(HDC dc, int width, int height, CVobixViewerApp& app) {
  RECT client{0, 0, width, height};
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
  CVobixNote* note = app.IsFound() ? app.CurrentNote() : nullptr;
  if (note == nullptr) {
    PaintHint(dc, client);
    return;
  }
  const std::optional<NoteFit> fit = FitNoteToClient(width, height);
  if (!fit) return;
  GdiDeviceContext gdi(dc);
  note->Draw(gdi, fit->x, fit->y, fit->scale);
}

HWND CreateNoteView(HWND frame, HINSTANCE instance, NoteViewHooks hooks) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (::GetClassInfoExW(instance, kViewClass, &wc) == FALSE) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    // The two redraw styles repaint the whole view on a resize, which it needs since the note's
    // scale and place depend on the full size.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ViewProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kViewClass;
    if (::RegisterClassExW(&wc) == 0) return nullptr;
  }
  auto owned = std::make_unique<NoteViewHooks>(std::move(hooks));
  // Created with no size; the frame's RecalcLayout places it.
  return ::CreateWindowExW(WS_EX_CLIENTEDGE, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0, frame,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(AFX_IDW_PANE_FIRST)), instance, &owned);
}

}  // namespace vobix::win32ui
