#pragma once

#include <memory>
#include <string_view>

// File > Print: the current note on one page, at the largest whole-number
// scale up to 7 that fits the printable area. The printer sits behind a small
// interface so that the command logic runs against a stand-in or a PDF.

class QPrinter;
class QWidget;

namespace vobix {

class CVobixDatabase;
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

// The system's print dialog: no selection and no page range; whatever copy
// count is chosen, one copy is printed.
class QtPrintDialogChooser final : public PrinterChooser {
 public:
  explicit QtPrintDialogChooser(QWidget* parent) : parent_(parent) {}
  std::unique_ptr<PrintJob> Choose() override;

 private:
  QWidget* parent_;
};

// OnFilePrint: with a current note, lets the user choose a printer and prints
// the note's frame and bitmaps on one page. Failures are shown.
void PrintCurrentNote(CVobixDatabase& database, int currentNote, PrinterChooser& chooser,
                      MessageSink& messages);

}  // namespace vobix
