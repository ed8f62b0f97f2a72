#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "render/print_job.h"
#include "win32ui/gdi_device_context.h"

// The Win32 window's printer for File > Print: the system's print dialog
// and a job on the printer's device context. The page is laid out in pixels
// of kPrintResolutionDpi, as on Linux, so a note prints at the same size on
// every printer: each of those pixels becomes a whole block of the
// printer's own (2 x 2 at 600 dpi) whenever its resolution is a multiple of
// kPrintResolutionDpi.

namespace vobix::win32ui {

// What a page is drawn on: its device context, its size in device pixels
// and its resolution.
struct PageDevice {
  HDC dc = nullptr;
  int width = 0;   // HORZRES
  int height = 0;  // VERTRES
  int dpiX = 0;    // LOGPIXELSX
  int dpiY = 0;    // LOGPIXELSY
};

// The page of a printer's device context.
[[nodiscard]] PageDevice PrinterPage(HDC dc);

// The note renderer's device context on a page: coordinates in pixels of
// kPrintResolutionDpi, scaled to the page's own.
class PageDeviceContext final : public DeviceContext {
 public:
  explicit PageDeviceContext(const PageDevice& page) : page_(page), gdi_(page.dc) {}
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void DPtoLP(int* x, int* y) const override;
  int StretchDIBits(int xDest, int yDest, int destW, int destH, int xSrc, int ySrc, int srcW, int srcH,
                    const std::uint8_t* bits, const BITMAPINFO& info) override;

 private:
  [[nodiscard]] int X(int x) const;
  [[nodiscard]] int Y(int y) const;
  PageDevice page_;
  GdiDeviceContext gdi_;
};

// A job on a page. With `printer` the document and the page are started and
// ended on it and its device context deleted at the end; without, the page
// is a memory device context that stays the caller's (tests lay pages out
// on one at a printer's resolution).
class GdiPrintJob final : public PrintJob {
 public:
  GdiPrintJob(const PageDevice& page, bool printer);
  ~GdiPrintJob() override;
  GdiPrintJob(const GdiPrintJob&) = delete;
  GdiPrintJob& operator=(const GdiPrintJob&) = delete;

  [[nodiscard]] int PrintableWidth() const override;
  [[nodiscard]] int PrintableHeight() const override;
  bool StartDoc(std::string_view documentName) override;
  bool StartPage() override;
  DeviceContext& Dc() override { return dc_; }
  bool EndPage() override;
  bool EndDoc() override;

 private:
  PageDevice page_;
  bool printer_;
  bool started_ = false;
  PageDeviceContext dc_;
};

// The print dialog: no selection and no page numbers; one copy is printed.
class Win32PrinterChooser final : public PrinterChooser {
 public:
  explicit Win32PrinterChooser(HWND owner) : owner_(owner) {}
  std::unique_ptr<PrintJob> Choose() override;

 private:
  HWND owner_;
};

}  // namespace vobix::win32ui
