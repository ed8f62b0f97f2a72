/*
 * Answers DPI questions through a chain of fallbacks: the window's, the system's, the screen
 * device context's, then 96. The per-DPI functions of user32 are looked up by name on first use
 * and kept in local statics, a null result included. Metrics and fonts are asked for at the target
 * DPI where possible, and otherwise scaled from their system-DPI values.
 */
#include "win32ui/dpi.h"

namespace vobix::win32ui {

namespace {

template <typename Function>
Function User32Function(const char* name) {
  const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name)));
}

UINT ScreenDpi() {
  const HDC dc = ::GetDC(nullptr);
  const int dpi = dc != nullptr ? ::GetDeviceCaps(dc, LOGPIXELSY) : 0;
  if (dc != nullptr) ::ReleaseDC(nullptr, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

}  // namespace

UINT SystemDpi() {
  using Fn = UINT(WINAPI*)();
  static const auto getDpiForSystem = User32Function<Fn>("GetDpiForSystem");
  const UINT dpi = getDpiForSystem != nullptr ? getDpiForSystem() : 0;
  return dpi != 0 ? dpi : ScreenDpi();
}

UINT WindowDpi(HWND window) {
  using Fn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = User32Function<Fn>("GetDpiForWindow");
  // A null window, or a 0 returned for a handle that is not valid, takes the system's DPI instead.
  const UINT dpi = getDpiForWindow != nullptr && window != nullptr ? getDpiForWindow(window) : 0;
  return dpi != 0 ? dpi : SystemDpi();
}

int SystemMetricForDpi(int index, UINT dpi) {
  using Fn = int(WINAPI*)(int, UINT);
  static const auto getMetric = User32Function<Fn>("GetSystemMetricsForDpi");
  if (getMetric != nullptr) return getMetric(index, dpi);
  // MulDiv rounds to nearest: a metric of 17 at a system DPI of 96, wanted at 144, is 25.5 and
  // becomes 26.
  return ::MulDiv(::GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(SystemDpi()));
}

HFONT CreateMessageFontForDpi(UINT dpi) {
  using Fn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  static const auto parametersForDpi = User32Function<Fn>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (parametersForDpi != nullptr &&
      parametersForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi) != FALSE) {
    return ::CreateFontIndirectW(&metrics.lfMessageFont);
  }
  // Reached also when the per-DPI call exists but fails. A height of -12 at 96 becomes -18 at 144;
  // the sign is kept.
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) == FALSE) return nullptr;
  // The system's font is for the system's DPI.
  metrics.lfMessageFont.lfHeight =
      ::MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), static_cast<int>(SystemDpi()));
  return ::CreateFontIndirectW(&metrics.lfMessageFont);
}

}  // namespace vobix::win32ui
