#pragma once

#include <memory>
#include <string_view>

// File > Print, whatever the window: the current note on one page, at the
// largest whole-number scale up to 7 that fits the printable area
// (print_fit.h). The printer sits behind a small interface that each window
// implements over its printing system (and tests over a memory image).

namespace vobix {

class CVobixNote;
class DeviceContext;
class MessageSink;

// The resolution a note is printed at. The fit allows at most 7 device pixels
// per handheld pixel, which suits printers of about 300 dpi: at 300 dpi a note
// is 160 x 7 / 300 inches (about 9.5 cm) wide and its frame lines show. At a
// printer's high resolution (1200 dpi for PDF) it would be a quarter of that.
inline constexpr int kPrintResolutionDpi = 300;

// The name the print queue lists the job under.
inline constexpr char kPrintJobName[] = "Vobix! Viewer";

// A chosen printer and its device context for one job. Destroying it releases
// the printer; a document started but not ended is abandoned then.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  // The printable area in device pixels (HORZRES and VERTRES).
  [[nodiscard]] virtual int PrintableWidth() const = 0;
  [[nodiscard]] virtual int PrintableHeight() const = 0;
  virtual bool StartDoc(std::string_view documentName) = 0;
  virtual bool StartPage() = 0;
  // Valid between a successful StartPage and EndPage.
  virtual DeviceContext& Dc() = 0;
  virtual bool EndPage() = 0;
  virtual bool EndDoc() = 0;
};

class PrinterChooser {
 public:
  virtual ~PrinterChooser() = default;
  // Lets the user choose a printer; null when the user cancels.
  virtual std::unique_ptr<PrintJob> Choose() = 0;
};

// OnFilePrint: with a note on show (null for none), lets the user choose a
// printer and prints the note's frame and bitmaps on one page. Failures are
// shown.
void PrintCurrentNote(CVobixNote* note, PrinterChooser& chooser, MessageSink& messages);

}  // namespace vobix
