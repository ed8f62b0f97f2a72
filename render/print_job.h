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
