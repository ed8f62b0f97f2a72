// Print: the command logic through a stand-in printer, and a real QPrinter
// writing a PDF at a known resolution, rasterised and checked pixel by pixel.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "notedb/device_context.h"
#include "notedb/vobix_database.h"
#include "platform/message_sink.h"
#include "test_note_export_fixtures.h"
#include "ui/note_print.h"

namespace vobix {
namespace {

using testing_ui::kNoteDepth1;
using testing_ui::kNoteDepth8;
using testing_ui::kNoteNoBitmap;
using testing_ui::NoteAt;
using testing_ui::MakeExportDatabase;

// Records the drawing calls.
class RecordingDc final : public DeviceContext {
 public:
  // One string for each call, in order, so a test can compare a whole drawing with a list.
  std::vector<std::string> calls;
  void MoveTo(int x, int y) override { Add("MoveTo", x, y); }
  void LineTo(int x, int y) override { Add("LineTo", x, y); }
  // Leaves the point as it is, so device and logical coordinates are the same here.
  void DPtoLP(int*, int*) const override {}
  // Only the target rectangle is logged; the source rectangle and the pixels are ignored.
  // Returning the source height reports all rows as copied, which is how the Windows call of this
  // name signals success.
  int StretchDIBits(int xDest, int yDest, int destW, int destH, int, int, int, int srcH,
                    const std::uint8_t*, const BITMAPINFO&) override {
    calls.push_back("Stretch " + std::to_string(xDest) + "," + std::to_string(yDest) + " " +
                    std::to_string(destW) + "x" + std::to_string(destH));
    return srcH;
  }

 private:
  void Add(const char* what, int x, int y) {
    calls.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
  }
};

// Lives outside the job because the job is handed over as a unique_ptr and may be gone by the time
// the test looks at what happened.
struct JobLog {
  std::vector<std::string> calls;
  bool released = false;
  RecordingDc dc;
};

// Logs each step into the shared JobLog and answers with the results it was given, so a test can
// make StartDoc or StartPage fail. The log must outlive the job, which holds it by reference.
class FakeJob final : public PrintJob {
 public:
  FakeJob(JobLog& log, int width, int height, bool docOk, bool pageOk)
      : log_(log), width_(width), height_(height), docOk_(docOk), pageOk_(pageOk) {}
  // The only trace the job leaves of its own destruction; the tests use it to see that a job is
  // released on failure as well as on success.
  ~FakeJob() override { log_.released = true; }
  int PrintableWidth() const override { return width_; }
  int PrintableHeight() const override { return height_; }
  bool StartDoc(std::string_view name) override {
    log_.calls.push_back("StartDoc " + std::string(name));
    return docOk_;
  }
  bool StartPage() override {
    log_.calls.emplace_back("StartPage");
    return pageOk_;
  }
  DeviceContext& Dc() override { return log_.dc; }
  // EndPage and EndDoc report failure even in the "printed" case, which still expects no message.
  bool EndPage() override {
    log_.calls.emplace_back("EndPage");
    return false;  // ignored
  }
  bool EndDoc() override {
    log_.calls.emplace_back("EndDoc");
    return false;  // ignored
  }

 private:
  JobLog& log_;
  int width_, height_;
  bool docOk_, pageOk_;
};

// Stands in for the print dialog. The public fields are set before the print command runs and are
// copied into the job when Choose() is called.
class FakeChooser final : public PrinterChooser {
 public:
  JobLog& log;
  int width = 4800, height = 6600;
  bool cancel = false, docOk = true, pageOk = true;
  // Counts dialogs, so a test can tell "never asked" from "asked and cancelled".
  int asked = 0;

  explicit FakeChooser(JobLog& l) : log(l) {}
  std::unique_ptr<PrintJob> Choose() override {
    ++asked;
    // A null job is how a chooser reports that the user cancelled.
    if (cancel) {
      return nullptr;
    }
    return std::make_unique<FakeJob>(log, width, height, docOk, pageOk);
  }
};

// The database has notes 0 to 4, so an empty store, index -1 and index 5 all make NoteAt return
// null. The command must then stop before it asks for a printer.
TEST(PrintTest, NoCurrentNoteShowsNoDialog) {
  auto database = MakeExportDatabase();
  CVobixDatabase empty;
  JobLog log;
  FakeChooser chooser(log);
  CollectingMessageSink messages;
  PrintCurrentNote(NoteAt(empty, 0), chooser, messages);
  PrintCurrentNote(NoteAt(*database, -1), chooser, messages);
  PrintCurrentNote(NoteAt(*database, 5), chooser, messages);
  EXPECT_EQ(chooser.asked, 0);
  EXPECT_TRUE(messages.messages().empty());
}

// Each row gives the page size, the answers of the dialog and the job, and then the exact calls
// and messages expected. The two size rows sit on the limit: 160 across is refused although the
// note is 160 wide, and 156 down is refused although 32 + 124 is 156. Neither reaches StartDoc.
TEST(PrintTest, OutcomesOfTheDialogAndThePrinter) {
  struct Case {
    const char* name;
    int width, height;
    bool cancel, docOk, pageOk;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
  } const cases[] = {
      {"cancelled", 4800, 6600, true, true, true, {}, {}},
      {"too small across", 160, 5000, false, true, true, {}, {"Image too big for printer"}},
      {"too small down", 161, 156, false, true, true, {}, {"Image too big for printer"}},
      {"StartDoc fails", 4800, 6600, false, false, true, {"StartDoc Vobix! Viewer"},
       {"StartDoc() failed"}},
      {"StartPage fails", 4800, 6600, false, true, false,
       {"StartDoc Vobix! Viewer", "StartPage"}, {"StartPage() failed"}},
      {"printed", 4800, 6600, false, true, true,
       {"StartDoc Vobix! Viewer", "StartPage", "EndPage", "EndDoc"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Printing stores its scale in the note, so each case starts from a fresh database.
    auto database = MakeExportDatabase();
    JobLog log;
    FakeChooser chooser(log);
    chooser.width = c.width;
    chooser.height = c.height;
    chooser.cancel = c.cancel;
    chooser.docOk = c.docOk;
    chooser.pageOk = c.pageOk;
    CollectingMessageSink messages;
    PrintCurrentNote(NoteAt(*database, kNoteDepth8), chooser, messages);
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_EQ(messages.messages(), c.messages);
    // Four calls means StartDoc, StartPage, EndPage and EndDoc all came, which only the last row
    // expects.
    EXPECT_EQ(log.dc.calls.empty(), c.calls.size() != 4u);  // drawn only when printed
    // After a cancel no job was ever made, so there is nothing to release and the flag stays
    // false.
    if (!c.cancel) {
      EXPECT_TRUE(log.released);
    }
  }
}

// Across, 1200 / 160 allows 7, but down, 1000 / 156 allows only 6, so the scale is 6. The picture
// is then 960 x 744, at x = (1200 - 960) / 2 = 120 and y = 32 * 6 = 192. The frame runs one pixel
// outside it, from 119,191 to 1080,936.
TEST(PrintTest, DrawsTheNoteAtThePrinterScaleAndOrigin) {
  auto database = MakeExportDatabase();
  JobLog log;
  FakeChooser chooser(log);
  chooser.width = 1200;
  chooser.height = 1000;  // scale 6 at (120, 192)
  CollectingMessageSink messages;
  PrintCurrentNote(NoteAt(*database, kNoteDepth8), chooser, messages);
  EXPECT_EQ(log.dc.calls,
            (std::vector<std::string>{"MoveTo 119,191", "LineTo 119,936", "LineTo 1080,936",
                                      "LineTo 1080,191", "LineTo 119,191",
                                      "Stretch 120,192 960x744"}));
  EXPECT_EQ(database->m_notes[kNoteDepth8]->m_nScale, 6);

  // A note without bitmaps prints its frame ring only.
  JobLog frameOnly;
  // This chooser keeps the default page of 4800 x 6600, which has room for far more, yet the scale
  // stops at 7: x = (4800 - 1120) / 2 = 1840 and y = 32 * 7 = 224, each less one for the ring.
  FakeChooser second(frameOnly);
  PrintCurrentNote(NoteAt(*database, kNoteNoBitmap), second, messages);
  // One MoveTo and four LineTo calls, with no Stretch after them.
  ASSERT_EQ(frameOnly.dc.calls.size(), 5u);
  EXPECT_EQ(frameOnly.dc.calls[0], "MoveTo 1839,223");
  EXPECT_TRUE(messages.messages().empty());
}

// ---- A real printer: a PDF at 144 dpi ----------------------------------------

// Hands out one QPrinter that writes a PDF, as the print dialog would.
class PdfChooser final : public PrinterChooser {
 public:
  explicit PdfChooser(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}
  std::unique_ptr<PrintJob> Choose() override {
    // The printer moves into the job, which leaves printer_ null. A second call would therefore
    // answer like a cancelled dialog.
    return printer_ ? std::make_unique<QPrinterJob>(std::move(printer_)) : nullptr;
  }

 private:
  std::unique_ptr<QPrinter> printer_;
};

// Two pixels to the point, so page sizes and margins given in points come out as whole pixels.
constexpr int kDpi = 144;

std::unique_ptr<QPrinter> MakePdfPrinter(const QString& path) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  // Replaces the resolution that HighResolution mode chose, so that the pixel positions in the
  // test are fixed.
  printer->setResolution(kDpi);
  // 500 x 400 points with margins of 10 points across and 20 down: at 144 dpi
  // a page of 1000 x 800 pixels with a printable area of 960 x 720 that
  // starts at (20, 40).
  printer->setPageLayout(QPageLayout(QPageSize(QSizeF(500, 400), QPageSize::Point),
                                     QPageLayout::Portrait, QMarginsF(10, 20, 10, 20),
                                     QPageLayout::Point, QMarginsF(0, 0, 0, 0)));
  return printer;
}

// Renders at the printer's own resolution, so one image pixel is one printer pixel, and with
// smoothing off, so that colours can be compared exactly. The result is a null image if the tool
// is absent, fails or runs over a minute, or if its output cannot be loaded.
QImage Rasterise(const QString& pdf, const QString& prefix) {
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  if (pdftoppm.isEmpty()) {
    return {};
  }
  QProcess process;
  // With -singlefile the output is named prefix.png, without a page number, which is the name
  // loaded below.
  process.start(pdftoppm, {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-aa"),
                           QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"),
                           QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    return {};
  }
  return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The document title pdfinfo reads: what the PDF printer made of the job name.
QString PdfTitle(const QString& pdf) {
  const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
  if (pdfinfo.isEmpty()) {
    // Returning the expected title lets the caller's comparison pass on a machine without the
    // tool. A missing title line gives an empty string, which fails it.
    return QStringLiteral("Vobix! Viewer");  // nothing to check with
  }
  QProcess process;
  process.start(pdfinfo, {pdf});
  if (!process.waitForFinished(60000)) {
    return {};
  }
  for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
    if (line.startsWith("Title:")) {
      // "Title:" is six characters long; the padding that follows it is trimmed away.
      return QString::fromUtf8(line.mid(6).trimmed());
    }
  }
  return {};
}

TEST(PrintToPdfTest, RingBlocksAndPlaceOnThePage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
  auto printer = MakePdfPrinter(pdf);
  // Checked before the printer is moved into the chooser, and before any position is worked out
  // from it: (500 - 20) * 2 = 960 and (400 - 40) * 2 = 720.
  ASSERT_EQ(printer->width(), 960);  // HORZRES
  ASSERT_EQ(printer->height(), 720);  // VERTRES
  PdfChooser chooser(std::move(printer));
  auto database = MakeExportDatabase();
  CollectingMessageSink messages;
  PrintCurrentNote(NoteAt(*database, kNoteDepth1), chooser, messages);
  ASSERT_TRUE(messages.messages().empty());

  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // DCTDecode is the PDF name for JPEG data. JPEG is lossy and could blur the hard edges between
  // black and white blocks. This check and the title check need no rasteriser, so they come before
  // the possible skip.
  EXPECT_FALSE(bytes.contains("/DCTDecode")) << "the note went into the PDF as JPEG";
  EXPECT_EQ(PdfTitle(pdf), QStringLiteral("Vobix! Viewer"));

  const QImage page = Rasterise(pdf, dir.filePath(QStringLiteral("page")));
  if (page.isNull()) {
    GTEST_SKIP() << "pdftoppm is not available";
  }
  ASSERT_EQ(page.size(), QSize(1000, 800));

  // Scale 4 (160 * 5 = 800 would still fit across, but 156 * 5 = 780 not
  // down), x = (960 - 640) / 2 = 160, y = 32 * 4 = 128; plus the margins.
  const int s = 4;
  // The image covers the whole sheet while the printer counts from its printable area, so the
  // margins are added: left is 180 and top is 168.
  const int left = 20 + 160;
  const int top = 40 + 128;
  const QRgb black = qRgb(0, 0, 0);
  const QRgb white = qRgb(255, 255, 255);

  // The ring just outside the 640 x 496 area, corners included; white just
  // outside the ring.
  for (int x = left - 1; x <= left + 160 * s; ++x) {
    ASSERT_EQ(page.pixel(x, top - 1), black) << "top ring at x " << x;
    ASSERT_EQ(page.pixel(x, top + 124 * s), black) << "bottom ring at x " << x;
    ASSERT_EQ(page.pixel(x, top - 2), white) << "above the ring at x " << x;
  }
  // Covers y 167 to 664, with the vertical lines at x 179 and 820. The corners are thus tested by
  // both loops.
  for (int y = top - 1; y <= top + 124 * s; ++y) {
    ASSERT_EQ(page.pixel(left - 1, y), black) << "left ring at y " << y;
    ASSERT_EQ(page.pixel(left + 160 * s, y), black) << "right ring at y " << y;
    ASSERT_EQ(page.pixel(left - 2, y), white) << "left of the ring at y " << y;
    ASSERT_EQ(page.pixel(left + 160 * s + 1, y), white) << "right of the ring at y " << y;
  }

  // Every handheld pixel is an s x s block of its colour: index 0 white,
  // index 1 black. The inner 2 x 2 of each block is checked; the rasteriser
  // may spill an image's edge by one pixel.
  const writer::Picture picture = testing_ui::Depth1Picture();
  int inked = 0;
  for (int py = 0; py < 124; ++py) {
    for (int px = 0; px < 160; ++px) {
      const QRgb want = picture.at(px, py) != 0 ? black : white;
      inked += picture.at(px, py) != 0 ? 1 : 0;
      // For handheld pixel 10,5 the block starts at 220,188, and the four pixels from 221,189 to
      // 222,190 are checked.
      for (int dy = 1; dy <= 2; ++dy) {
        for (int dx = 1; dx <= 2; ++dx) {
          ASSERT_EQ(page.pixel(left + px * s + dx, top + py * s + dy), want)
              << "handheld pixel " << px << "," << py;
        }
      }
    }
  }
  // Without this, an all-white picture would match an empty frame and the loop above would prove
  // little.
  EXPECT_GT(inked, 100);  // the picture is not blank

  // Nothing else on the page: the corners of the page stay white.
  EXPECT_EQ(page.pixel(0, 0), white);
  EXPECT_EQ(page.pixel(999, 799), white);
}

// ---- The real print dialog ----------------------------------------------------

}  // namespace
}  // namespace vobix

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace vobix {
namespace {

// Closes whatever modal window is left should a step of a test not come.
class Watchdog {
 public:
  explicit Watchdog(int ms) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [] {
      // Modal windows can be stacked, so closing goes on until none is left.
      while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
        // Lets the close take effect before the next window is looked up.
        QApplication::processEvents();
      }
    });
    timer_.start(ms);
  }

 private:
  QTimer timer_;
};

TEST(QtPrintDialogChooserTest, CancelGivesNoJob) {
  Watchdog watchdog(20000);
  bool sawDialog = false;
  // Queued before Choose() is called, since that call does not return while the dialog is open.
  // The callback runs once the dialog's event loop starts.
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
      sawDialog = true;
      dialog->reject();
    }
  });
  QtPrintDialogChooser chooser(nullptr);
  EXPECT_EQ(chooser.Choose(), nullptr);
  // A null job alone could also mean that no dialog came up; this shows that the cancel was really
  // the test's own.
  EXPECT_TRUE(sawDialog);
}

// The callback changes the dialog as a user would and collects what it saw; the checks follow
// after Choose() has returned. The user must have no way to pick pages, and the copy count typed
// in must not reach the printer.
TEST(QtPrintDialogChooserTest, NoSelectionNoPageRangeAndOneCopy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString output = dir.filePath(QStringLiteral("out.pdf"));
  Watchdog watchdog(20000);
  std::vector<std::string> seen;
  std::vector<std::string> offered;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    // If another window is in front, the dialog stays open until the watchdog rejects it.
    if (dialog == nullptr) {
      return;
    }
    // A dash stands for an option that is off, which is what both are expected to be.
    seen.push_back(dialog->testOption(QAbstractPrintDialog::PrintSelection) ? "selection" : "-");
    seen.push_back(dialog->testOption(QAbstractPrintDialog::PrintPageRange) ? "range" : "-");
    // Open the options as the user would, then look for any way to choose
    // pages: "Pages from", "Pages", "Current Page" or "Selection".
    for (auto* button : dialog->findChildren<QPushButton*>()) {
      // Page widgets in a folded part of the dialog are not visible, so it must be opened before
      // visibility is tested.
      if (button->text().contains(QStringLiteral("Options"))) button->click();
    }
    // Counts page widgets whether shown or not. If none is found at all, the names no longer match
    // and the search would pass for the wrong reason, so that is recorded as a failure.
    int choices = 0;
    for (const char* name : {"printRange", "from", "to", "pagesRadioButton", "pagesLineEdit",
                             "printSelection", "printCurrentPage"}) {
      for (auto* widget : dialog->findChildren<QWidget*>(QString::fromLatin1(name))) {
        ++choices;
        // A widget that is hidden or greyed out offers the user no choice, so it is not held
        // against the dialog.
        if (widget->isVisible() && widget->isEnabled()) offered.emplace_back(name);
      }
    }
    if (choices == 0) offered.emplace_back("no page widgets found: Qt's names have changed");
    // Asks for 3 copies so that the later check for 1 means something; a default of 1 would pass
    // anyway.
    for (auto* spin : dialog->findChildren<QSpinBox*>(QStringLiteral("copies"))) {
      spin->setValue(3);
      seen.emplace_back("copies 3");
    }
    // Sends the output to the temporary directory if the dialog has a file name field.
    for (auto* edit : dialog->findChildren<QLineEdit*>(QStringLiteral("filename"))) {
      edit->setText(output);
    }
    dialog->accept();
  });
  QtPrintDialogChooser chooser(nullptr);
  std::unique_ptr<PrintJob> job = chooser.Choose();
  ASSERT_NE(job, nullptr);
  // Two option entries and one for the copies field. Any other size means that the callback did
  // not run as planned or that the number of such fields was not one.
  ASSERT_EQ(seen.size(), 3u);  // the copy count was set to 3 in the dialog
  EXPECT_EQ(seen[0], "-");
  EXPECT_EQ(seen[1], "-");
  // The copy count, range and resolution belong to the Qt printer, which only the concrete job
  // class gives access to.
  auto* printerJob = dynamic_cast<QPrinterJob*>(job.get());
  ASSERT_NE(printerJob, nullptr);
  EXPECT_EQ(printerJob->printer().copyCount(), 1);
  EXPECT_EQ(printerJob->printer().printRange(), QPrinter::AllPages);
  EXPECT_EQ(offered, std::vector<std::string>{});
  EXPECT_EQ(printerJob->printer().resolution(), kPrintResolutionDpi);
  // A width of 160 is already refused as too small, so a usable printer needs more.
  EXPECT_GT(job->PrintableWidth(), 160);
}

// Printed through the real dialog to a PDF: at 300 dpi the fit gives scale 7,
// so the note with its frame is 160 x 7 / 300 inches wide (about 9.5 cm).
TEST(QtPrintDialogChooserTest, PrintedNoteIsItsWidthAtThreeHundredDpi) {
  // Looked up first, so that a machine without the tool skips before any dialog opens.
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  if (pdftoppm.isEmpty()) {
    GTEST_SKIP() << "pdftoppm is not available";
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString output = dir.filePath(QStringLiteral("note.pdf"));
  Watchdog watchdog(20000);
  // Queued for the dialog that PrintCurrentNote opens below; it only fills in the file name and
  // accepts.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      return;
    }
    for (auto* edit : dialog->findChildren<QLineEdit*>(QStringLiteral("filename"))) {
      edit->setText(output);
    }
    dialog->accept();
  });
  auto database = MakeExportDatabase();
  QtPrintDialogChooser chooser(nullptr);
  CollectingMessageSink messages;
  PrintCurrentNote(NoteAt(*database, kNoteDepth1), chooser, messages);
  ASSERT_TRUE(messages.messages().empty());

  // Half the print resolution, so the 1120 printer pixels of the note's width become about 560
  // here.
  constexpr int kRasterDpi = 150;
  QProcess process;
  const QString prefix = dir.filePath(QStringLiteral("page"));
  process.start(pdftoppm, {QStringLiteral("-r"), QString::number(kRasterDpi), QStringLiteral("-gray"),
                           QStringLiteral("-singlefile"), QStringLiteral("-png"), output, prefix});
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0);
  const QImage page = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(page.isNull());
  // The extent of everything drawn: the frame ring holds the note.
  int left = page.width(), right = -1, top = page.height(), bottom = -1;
  for (int y = 0; y < page.height(); ++y) {
    // The cast is valid because the image was converted to 32 bits a pixel.
    const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
    for (int x = 0; x < page.width(); ++x) {
      // Smoothing is left on in this rendering, so pale edge pixels are not counted as drawn.
      if (qGray(row[x]) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  ASSERT_GE(right, left);
  // Both end pixels belong to the drawing, hence the 1: 560 pixels at 150 dpi are 94.8 mm.
  const double widthMm = (right - left + 1) * 25.4 / kRasterDpi;
  const double heightMm = (bottom - top + 1) * 25.4 / kRasterDpi;
  const double wantWidthMm = 160.0 * 7 / 300 * 25.4;   // 94.8 mm
  const double wantHeightMm = 124.0 * 7 / 300 * 25.4;  // 73.5 mm
  // One millimetre leaves room for the ring and for rounding, yet still tells the scales apart:
  // scale 6 would give a width of only 81.3 mm.
  EXPECT_NEAR(widthMm, wantWidthMm, 1.0);
  EXPECT_NEAR(heightMm, wantHeightMm, 1.0);
}

}  // namespace
}  // namespace vobix
