#include "ui/note_print.h"

#include <QAbstractButton>
#include <QPageRanges>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include "notedb/vobix_note.h"
#include "platform/message_sink.h"
#include "render/painter_device_context.h"

namespace vobix {

namespace {

// The widgets of Qt's print dialog that choose pages, in its page group
// "gbPrintRange": "Pages from" with its two boxes and the "to" between them,
// "Pages" with its list, "Current Page" and "Selection". With CUPS,
// Qt shows and enables the page range even when the dialog is told not to
// offer one (CUPS could select the pages); a note is one page, and the range
// is always all.
constexpr const char* kPageChoiceWidgets[] = {
    "printRange", "from", "to", "label_3", "pagesRadioButton", "pagesLineEdit",
    "printCurrentPage", "printSelection"};

class NotePrintDialog final : public QPrintDialog {
 public:
  using QPrintDialog::QPrintDialog;

  void setVisible(bool visible) override {
    // QPrintDialog sets its widgets up again each time it is shown.
    QPrintDialog::setVisible(visible);
    if (!visible) {
      return;
    }
    // Only inside the page group: other parts of the dialog reuse such
    // generated names as "label_3".
    for (QWidget* group : findChildren<QWidget*>(QStringLiteral("gbPrintRange"))) {
      for (const char* name : kPageChoiceWidgets) {
        for (QWidget* widget : group->findChildren<QWidget*>(QString::fromLatin1(name))) {
          widget->setEnabled(false);
          widget->hide();
        }
      }
    }
    for (auto* all : findChildren<QAbstractButton*>(QStringLiteral("printAll"))) {
      all->setChecked(true);
    }
  }
};

}  // namespace

void UsePrintResolution(QPrinter& printer) { printer.setResolution(kPrintResolutionDpi); }

// The painter and the device context over it live from StartDoc to EndDoc.
struct QPrinterJob::Painting {
  QPainter painter;
  std::unique_ptr<PainterDeviceContext> dc;
};

QPrinterJob::QPrinterJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}

QPrinterJob::~QPrinterJob() {
  if (painting_ && painting_->painter.isActive()) {
    // Started and never ended: nothing of the job should reach the printer.
    painting_->dc.reset();
    printer_->abort();
    painting_->painter.end();
  }
}

int QPrinterJob::PrintableWidth() const { return printer_->width(); }

int QPrinterJob::PrintableHeight() const { return printer_->height(); }

bool QPrinterJob::StartDoc(std::string_view documentName) {
  if (painting_) {
    return false;
  }
  printer_->setDocName(
      QString::fromUtf8(documentName.data(), static_cast<qsizetype>(documentName.size())));
  painting_ = std::make_unique<Painting>();
  if (!painting_->painter.begin(printer_.get())) {
    painting_.reset();
    return false;
  }
  painting_->painter.setRenderHint(QPainter::LosslessImageRendering, true);
  painting_->painter.setRenderHint(QPainter::Antialiasing, false);
  painting_->painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  return true;
}

bool QPrinterJob::StartPage() {
  // QPainter::begin has opened the first page already; one page is all a
  // note takes.
  if (!painting_ || !painting_->painter.isActive()) {
    return false;
  }
  if (!painting_->dc) {
    painting_->dc = std::make_unique<PainterDeviceContext>(painting_->painter);
  }
  return true;
}

DeviceContext& QPrinterJob::Dc() { return *painting_->dc; }

bool QPrinterJob::EndPage() {
  if (!painting_) {
    return false;
  }
  painting_->dc.reset();
  return true;
}

bool QPrinterJob::EndDoc() {
  if (!painting_) {
    return false;
  }
  painting_->dc.reset();
  const bool ended = painting_->painter.end();
  painting_.reset();
  return ended;
}

std::unique_ptr<QDialog> QtPrintDialogChooser::MakeDialog(QPrinter* printer, QWidget* parent) {
  auto dialog = std::make_unique<NotePrintDialog>(printer, parent);
  dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  return dialog;
}

std::unique_ptr<PrintJob> QtPrintDialogChooser::Choose() {
  auto printer = std::make_unique<QPrinter>();
  const std::unique_ptr<QDialog> dialog = MakeDialog(printer.get(), parent_);
  if (dialog->exec() != QDialog::Accepted) {
    return nullptr;
  }
  printer->setPrintRange(QPrinter::AllPages);
  printer->setPageRanges(QPageRanges());
  printer->setCopyCount(1);
  // Set once the printer is chosen: choosing a printer in the dialog gives
  // it that printer's own resolution.
  UsePrintResolution(*printer);
  return std::make_unique<QPrinterJob>(std::move(printer));
}

}  // namespace vobix
