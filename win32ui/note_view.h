#pragma once

#include <windows.h>

#include <functional>

// The note view: a child window with a sunken edge that shows the current
// note at the largest whole-number scale that fits its client area, centred,
// with its one-pixel frame ring, painted with StretchDIBits from the note's
// own bitmaps (render/screen_fit.h gives the scale and the origin, as on
// Linux). While no note is on show it says how to open one.

namespace vobix {
class CVobixViewerApp;
}

namespace vobix::win32ui {

// What the view is told of its owner: the application whose note it paints,
// and where a turn of the mouse wheel over it goes (its delta, as
// WM_MOUSEWHEEL gives it).
struct NoteViewHooks {
  CVobixViewerApp* app = nullptr;
  std::function<void(int delta)> onWheel;
};

// Registers the view's window class (once) and creates the view as a child
// of the frame, keeping its own copy of hooks; null on failure.
HWND CreateNoteView(HWND frame, HINSTANCE instance, NoteViewHooks hooks);

// Paints the view's client area of width x height into dc, background first.
void PaintNoteView(HDC dc, int width, int height, CVobixViewerApp& app);

}  // namespace vobix::win32ui
