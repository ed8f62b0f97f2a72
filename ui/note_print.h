#pragma once

#include <memory>
#include <string_view>

#include "render/print_job.h"

// The Qt window's printer for File > Print (render/print_job.h): Qt's print
// dialog and a QPrinter.

class QDialog;
class QPrinter;
class QWidget;

namespace vobix {

// Sets the printer to kPrintResolutionDpi; the printable area it reports is
// then in pixels of that size.
void UsePrintResolution(QPrinter& printer);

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

}  // namespace vobix
