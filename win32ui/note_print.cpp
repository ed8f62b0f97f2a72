/*
 * Runs a print job on a device context and scales the note renderer's coordinates to the page's
 * pixels. Win32PrinterChooser gets the printer's context from the dialog and hands it to a
 * GdiPrintJob, whose Dc() draws through PageDeviceContext. The job deletes a printer's context
 * when it ends.
 */
#include "win32ui/note_print.h"

#include <windows.h>
#include <commdlg.h>

#include "platform/win32/text.h"

namespace vobix::win32ui {

PageDevice PrinterPage(HDC dc) {
  return PageDevice{dc, ::GetDeviceCaps(dc, HORZRES), ::GetDeviceCaps(dc, VERTRES), ::GetDeviceCaps(dc, LOGPIXELSX),
                    ::GetDeviceCaps(dc, LOGPIXELSY)};
}

// MulDiv rounds to the nearest pixel: at 600 dpi, twice the print resolution, 10 becomes 20. A
// page without a known resolution is drawn unscaled.
int PageDeviceContext::X(int x) const {
  return ::MulDiv(x, page_.dpiX > 0 ? page_.dpiX : kPrintResolutionDpi, kPrintResolutionDpi);
}

int PageDeviceContext::Y(int y) const {
  return ::MulDiv(y, page_.dpiY > 0 ? page_.dpiY : kPrintResolutionDpi, kPrintResolutionDpi);
}

void PageDeviceContext::MoveTo(int x, int y) { gdi_.MoveTo(X(x), Y(y)); }

void PageDeviceContext::LineTo(int x, int y) { gdi_.LineTo(X(x), Y(y)); }

void PageDeviceContext::DPtoLP(int*, int*) const {}

int PageDeviceContext::StretchDIBits(int xDest, int yDest, int destW, int destH, int xSrc, int ySrc, int srcW,
                                     int srcH, const std::uint8_t* bits, const BITMAPINFO& info) {
  // The block of each handheld pixel from its edges, so that neighbouring
  // blocks meet without a gap or an overlap.
  const int left = X(xDest);
  // With a page at 4/3 of the print resolution, the edges 0, 1, 2, 3 land on 0, 1, 3, 4, so the
  // blocks are 1, 2 and 1 wide.
  const int top = Y(yDest);
  return gdi_.StretchDIBits(left, top, X(xDest + destW) - left, Y(yDest + destH) - top, xSrc, ySrc, srcW, srcH, bits,
                            info);
}

GdiPrintJob::GdiPrintJob(const PageDevice& page, bool printer) : page_(page), printer_(printer), dc_(page) {}

GdiPrintJob::~GdiPrintJob() {
  if (!printer_) return;
  // Started and never ended: nothing of the job reaches the printer.
  if (started_) ::AbortDoc(page_.dc);
  ::DeleteDC(page_.dc);
}

int GdiPrintJob::PrintableWidth() const {
  return page_.dpiX > 0 ? ::MulDiv(page_.width, kPrintResolutionDpi, page_.dpiX) : page_.width;
}

int GdiPrintJob::PrintableHeight() const {
  return page_.dpiY > 0 ? ::MulDiv(page_.height, kPrintResolutionDpi, page_.dpiY) : page_.height;
}

bool GdiPrintJob::StartDoc(std::string_view documentName) {
  if (!printer_) return true;
  const std::wstring name = win32::Widen(documentName);
  DOCINFOW info{};
  info.cbSize = sizeof(info);
  info.lpszDocName = name.c_str();
  started_ = ::StartDocW(page_.dc, &info) > 0;
  return started_;
}

bool GdiPrintJob::StartPage() { return !printer_ || ::StartPage(page_.dc) > 0; }

bool GdiPrintJob::EndPage() { return !printer_ || ::EndPage(page_.dc) > 0; }

bool GdiPrintJob::EndDoc() {
  if (!printer_) return true;
  // Cleared even if EndDoc fails, so the destructor does not abort a job that was already ended.
  started_ = false;
  return ::EndDoc(page_.dc) > 0;
}

std::unique_ptr<PrintJob> Win32PrinterChooser::Choose() {
  PRINTDLGW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner_;
  dialog.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS;
  dialog.nCopies = 1;
  const BOOL chosen = ::PrintDlgW(&dialog);
  // PrintDlgW allocates both handles for the caller to free; the job needs only the device
  // context.
  if (dialog.hDevMode != nullptr) ::GlobalFree(dialog.hDevMode);
  if (dialog.hDevNames != nullptr) ::GlobalFree(dialog.hDevNames);
  if (chosen == FALSE || dialog.hDC == nullptr) return nullptr;
  return std::make_unique<GdiPrintJob>(PrinterPage(dialog.hDC), true);
}

}  // namespace vobix::win32ui
