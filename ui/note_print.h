#pragma once

#include <memory>
#include <string_view>

// File > Print: the current note on one page, at the largest whole-number
// scale up to 7 that fits the printable area. The printer sits behind a small
// interface so that the command logic runs against a stand-in or a PDF.

class QDialog;
class QPrinter;
class QWidget;

namespace vobix {

class CVobixNote;
class DeviceContext;
class MessageSink;

// The name the print queue lists the job under.
inline constexpr char kPrintJobName[] = "Vobix! Viewer";

// The resolution a note is printed at. The fit allows at most 7 device pixels
// per handheld pixel, which suits printers of about 300 dpi: at 300 dpi a note
// is 160 x 7 / 300 inches (about 9.5 cm) wide and its frame lines show. At a
// printer's high resolution (1200 dpi for PDF) it would be a quarter of that.
inline constexpr int kPrintResolutionDpi = 300;

// Sets the printer to kPrintResolutionDpi; the printable area it reports is
// then in pixels of that size.
void UsePrintResolution(QPrinter& printer);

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

// A job on a QPrinter: the painter draws losslessly (a PDF printer would
// otherwise store the note as JPEG), without antialiasing or smoothing.
class QPrinterJob final : public PrintJob {
 public:
  explicit QPrinterJob(std::unique_ptr<QPrinter> printer);
  ~QPrinterJob() override;
  QPrinterJob(const QPrinterJob&) = delete;
  QPrinterJob& operator=(const QPrinterJob&) = delete;

  [[nodiscard]] int PrintableWidth() const override;
  [[nodiscard]] int PrintableHeight() const override;
  bool StartDoc(std::string_view documentName) override;
  bool StartPage() override;
  DeviceContext& Dc() override;
  bool EndPage() override;
  bool EndDoc() override;

  [[nodiscard]] QPrinter& printer() { return *printer_; }

 private:
  struct Painting;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<Painting> painting_;
};

// The system's print dialog: no selection and no page range (neither is
// offered, though Qt would otherwise let CUPS choose pages); whatever copy
// count is chosen, one copy is printed.
class QtPrintDialogChooser final : public PrinterChooser {
 public:
  explicit QtPrintDialogChooser(QWidget* parent) : parent_(parent) {}
  std::unique_ptr<PrintJob> Choose() override;

  // The dialog Choose() runs, for printer.
  [[nodiscard]] static std::unique_ptr<QDialog> MakeDialog(QPrinter* printer, QWidget* parent);

 private:
  QWidget* parent_;
};

// OnFilePrint: with a note on show (null for none), lets the user choose a
// printer and prints the note's frame and bitmaps on one page. Failures are
// shown.
void PrintCurrentNote(CVobixNote* note, PrinterChooser& chooser, MessageSink& messages);

}  // namespace vobix
