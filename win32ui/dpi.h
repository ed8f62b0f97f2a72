#pragma once

#include <windows.h>

// Dots per inch for the window: the sizes of the window and its bars are
// given at 96 dpi and scaled to the DPI of the monitor the window is on.
// The per-monitor functions are looked up at run time; where the system
// lacks them, the screen's LOGPIXELSY stands for every monitor.

namespace vobix::win32ui {

inline constexpr UINT kBaseDpi = 96;

// The DPI of the system (the primary monitor's).
[[nodiscard]] UINT SystemDpi();
// The DPI of the monitor the window is on.
[[nodiscard]] UINT WindowDpi(HWND window);
// A size at 96 dpi at `dpi`, and back.
[[nodiscard]] inline int ScaleToDpi(int size, UINT dpi) { return ::MulDiv(size, static_cast<int>(dpi), kBaseDpi); }
[[nodiscard]] inline int ScaleFromDpi(int size, UINT dpi) {
  return dpi == 0 ? size : ::MulDiv(size, kBaseDpi, static_cast<int>(dpi));
}
// GetSystemMetrics for a monitor of `dpi`.
[[nodiscard]] int SystemMetricForDpi(int index, UINT dpi);
// The message font (the one of message boxes and status bars) for `dpi`;
// the caller deletes it.
[[nodiscard]] HFONT CreateMessageFontForDpi(UINT dpi);

}  // namespace vobix::win32ui
