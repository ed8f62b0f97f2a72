/*
 * Asks for the settings of an export of the notes and runs it while the window goes on answering.
 * The dialog turns its widgets into an ExportAllChoice; ExportAllRun takes such a choice, and Exec
 * picks the file job or the PDF job from it. Both jobs are wrapped in the same Steps callbacks and
 * driven by RunSlices, a nested event loop that works in short timed slices and updates the
 * progress dialog between them. Cancelling sets m_cancel, which StopRequested passes on, and
 * either path ends in one ExportAllOutcome.
 */
#include "ui/export_all.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <optional>

#include "notedb/vobix_database.h"
#include "platform/paths.h"
#include "render/notes_pdf_job.h"

namespace vobix {

namespace {

// Paths are byte strings in the file system's encoding outside the widgets and QString inside
// them; Choice() makes the way back with QFile::encodeName.
QString Decoded(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// A path as typed, made absolute: "~/" is the home folder, a relative one is
// taken from the current folder.
QString Absolute(QString path) {
  path = path.trimmed();
  // mid(1) drops the tilde and keeps the slash, so "~/out" becomes the home path plus "/out". A
  // form such as "~name/out" is not expanded and counts as a relative path.
  if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/"))) path = QDir::homePath() + path.mid(1);
  // An empty path stays empty, since absoluteFilePath would otherwise turn it into the current
  // folder and hide that nothing was given.
  return path.isEmpty() ? path : QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// Where the PDF is suggested: beside the last one, else in the export
// folder last chosen, else in the home folder.
QString SuggestedPdfPath(const ExportAllChoice& initial, const std::string& noteFile) {
  const QString folder = !initial.pdfFile.empty() ? QFileInfo(Decoded(initial.pdfFile)).absolutePath()
                         : !initial.folder.empty() ? Decoded(initial.folder)
                                                   : QDir::homePath();
  return QDir(folder).filePath(Decoded(SuggestedPdfName(noteFile)));
}

// The values are combo box indexes, so their order must match the order of the addItems call in
// the constructor.
enum FormatItem { kBmpItem, kPngItem, kPdfItem };

}  // namespace

std::string SuggestedPdfName(const std::string& noteFile) {
  std::string name = FileNameOf(noteFile);
  const std::size_t dot = name.rfind('.');
  // A leading dot is part of the name, not the start of an extension: "a.b.dat" gives "a.b.pdf",
  // but ".dat" gives ".dat.pdf".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return (name.empty() ? std::string("notes") : name) + ".pdf";
}

// m_showsPdf starts out equal to the format selected below, so the FormatChanged call at the end
// sets the label and the enabled states without swapping the two texts.
CExportAllDlg::CExportAllDlg(const ExportAllChoice& initial, const std::string& noteFile, QWidget* parent)
    : QDialog(parent), m_showsPdf(initial.pdf), m_fileFormat(initial.format) {
  setObjectName(QStringLiteral("CExportAllDlg"));
  setWindowTitle(QStringLiteral("Export All Notes"));

  const QString folder = Decoded(initial.folder);
  const QString pdfFile = SuggestedPdfPath(initial, noteFile);
  m_folder = new QLineEdit(initial.pdf ? pdfFile : folder, this);
  m_otherText = initial.pdf ? folder : pdfFile;
  m_folder->setObjectName(QStringLiteral("folder"));
  m_folder->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
  browse->setObjectName(QStringLiteral("browse"));
  connect(browse, &QPushButton::clicked, this, [this] { PdfChosen() ? BrowsePdf() : Browse(); });
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(m_folder, 1);
  folderRow->addWidget(browse);

  m_format = new QComboBox(this);
  m_format->setObjectName(QStringLiteral("format"));
  m_format->addItems({QStringLiteral("BMP"), QStringLiteral("PNG"), QStringLiteral("PDF")});
  m_format->setCurrentIndex(initial.pdf ? kPdfItem : initial.format == ExportFormat::kPng ? kPngItem : kBmpItem);

  m_scale = new QSpinBox(this);
  m_scale->setObjectName(QStringLiteral("scale"));
  m_scale->setRange(1, kMaxExportScale);
  m_scale->setValue(initial.scale);

  m_paper = new QComboBox(this);
  m_paper->setObjectName(QStringLiteral("paper"));
  m_paper->addItem(QStringLiteral("A4"), static_cast<int>(PaperSize::kA4));
  m_paper->addItem(QStringLiteral("Letter"), static_cast<int>(PaperSize::kLetter));
  m_paper->setCurrentIndex(initial.paper == PaperSize::kLetter ? 1 : 0);

  BuildLayout(folderRow);
  // The signals are connected after BuildLayout because their handlers use m_folderLabel and m_ok,
  // which it creates. The initial values set above therefore trigger neither handler, and both are
  // run once by hand.
  connect(m_format, &QComboBox::currentIndexChanged, this, &CExportAllDlg::FormatChanged);
  const auto updateOk = [this] { m_ok->setEnabled(!m_folder->text().trimmed().isEmpty()); };
  connect(m_folder, &QLineEdit::textChanged, this, updateOk);
  FormatChanged();
  updateOk();
}

void CExportAllDlg::BuildLayout(QLayout* folderRow) {
  auto* form = new QFormLayout;
  // A row of a layout gets no buddy of its own: the label is given the edit.
  m_folderLabel = new QLabel(this);
  m_folderLabel->setBuddy(m_folder);
  form->addRow(QStringLiteral("F&ormat:"), m_format);
  form->addRow(m_folderLabel, folderRow);
  form->addRow(QStringLiteral("&Scale:"), m_scale);
  form->addRow(QStringLiteral("&Paper:"), m_paper);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  m_ok->setText(QStringLiteral("&Export"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

bool CExportAllDlg::PdfChosen() const { return m_format->currentIndex() == kPdfItem; }

void CExportAllDlg::FormatChanged() {
  const bool pdf = PdfChosen();
  // Choosing PDF leaves the last of BMP and PNG in m_fileFormat, so Choice() still reports it
  // alongside the PDF settings.
  if (!pdf) m_fileFormat = m_format->currentIndex() == kPngItem ? ExportFormat::kPng : ExportFormat::kBmp;
  // The edit holds the folder for BMP and PNG and the file for PDF; each
  // keeps what was typed while the other is on show.
  if (pdf != m_showsPdf) {
    // The swap runs just when the kind changes; going from BMP to PNG keeps the folder in place.
    // setText also fires textChanged when the text differs, which brings the OK button up to date
    // for the text now shown.
    const QString shown = m_folder->text();
    m_folder->setText(m_otherText);
    m_otherText = shown;
    m_showsPdf = pdf;
  }
  m_folderLabel->setText(pdf ? QStringLiteral("&File:") : QStringLiteral("&Folder:"));
  // The scale is the files' only; the paper the PDF's only.
  m_scale->setEnabled(!pdf);
  m_paper->setEnabled(pdf);
}

void CExportAllDlg::Browse() {
  const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Export All Notes To"),
                                                           m_folder->text().isEmpty() ? QDir::homePath()
                                                                                      : m_folder->text());
  if (!chosen.isEmpty()) m_folder->setText(chosen);
}

void CExportAllDlg::BrowsePdf() {
  // Starting from Choice() rather than the raw text means a typed "~/", relative path or name
  // without an extension is resolved before the file dialog opens on it.
  const QFileInfo current(Decoded(Choice().pdfFile));
  QFileDialog dialog(this, QStringLiteral("Export All Notes As PDF"));
  dialog.setObjectName(QStringLiteral("pdfFileDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("PDF documents (*.pdf)"));
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  dialog.setDirectory(current.absolutePath());
  dialog.selectFile(current.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // The file dialog has asked before a file is replaced.
  m_replaceAgreed = Absolute(dialog.selectedFiles().first());
  // The edit receives the same absolute text that is remembered, so accept() finds the two equal
  // and does not ask again. Typing another path breaks the match and brings the question back.
  m_folder->setText(m_replaceAgreed);
}

// Fills in both the folder and the PDF file whichever is on show, taking the hidden one from
// m_otherText, so a choice handed to a later dialog can restore both.
ExportAllChoice CExportAllDlg::Choice() const {
  const bool pdf = PdfChosen();
  const QString folder = Absolute(pdf ? m_otherText : m_folder->text());
  QString pdfFile = Absolute(pdf ? m_folder->text() : m_otherText);
  // A name typed without an extension takes ".pdf", as the file dialog gives it.
  const QFileInfo file(pdfFile);
  // An existing folder is left as it is. "notes" becomes "notes.pdf", while "notes.v2" already has
  // a suffix and is kept.
  if (!pdfFile.isEmpty() && file.suffix().isEmpty() && !file.isDir()) pdfFile += QStringLiteral(".pdf");
  ExportAllChoice choice;
  choice.folder = QFile::encodeName(folder).toStdString();
  choice.format = m_fileFormat;
  choice.scale = m_scale->value();
  choice.pdf = pdf;
  choice.pdfFile = QFile::encodeName(pdfFile).toStdString();
  choice.paper = static_cast<PaperSize>(m_paper->currentData().toInt());
  return choice;
}

// Returning before QDialog::accept keeps the dialog open with its entries, so a refusal lets the
// user pick another name. The path tested comes from Choice(), with its extension added, so it is
// the one the export would write.
void CExportAllDlg::accept() {
  if (PdfChosen()) {
    const QString path = Decoded(Choice().pdfFile);
    const QFileInfo file(path);
    if (file.exists() && !file.isDir() && path != m_replaceAgreed) {
      const auto answer = QMessageBox::question(
          this, windowTitle(),
          QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)));
      if (answer != QMessageBox::Yes) return;
    }
  }
  QDialog::accept();
}

// The database is held by reference and must outlive the run; the choice and the title are the
// run's own.
ExportAllRun::ExportAllRun(const CVobixDatabase& db, ExportAllChoice choice, std::string title, QWidget* parent)
    : m_db(db), m_choice(std::move(choice)), m_title(std::move(title)), m_parent(parent) {}

ExportAllRun::~ExportAllRun() = default;

void ExportAllRun::Written(const std::string&) {
  ++m_written;
  if (afterFile) afterFile(m_written);
}

void ExportAllRun::Failed(const std::string& path, const std::vector<std::string>&, const std::string& reason) {
  // The first failure is the one kept for the outcome; later ones leave it unchanged.
  if (m_firstFailure.empty()) m_firstFailure = path + ": " + reason;
}

void ExportAllRun::FolderFailed(const std::string& folder, const std::string& reason) {
  if (m_firstFailure.empty()) m_firstFailure = FolderFailure(folder, reason);
}

// Joins both ways of cancelling into m_cancel, which stays set after the progress dialog is gone
// so that ExecFiles can still report it. m_progress is null outside RunSlices, hence the check.
bool ExportAllRun::StopRequested() {
  // Its Cancel button, Escape or its close box; or cancel() called on it.
  if (m_progress != nullptr && m_progress->wasCanceled()) m_cancel = true;
  return m_cancel;
}

// The count, the cancel flag and the first failure are not reset here, so they carry over if Exec
// is called again on the same object.
ExportAllOutcome ExportAllRun::Exec() { return m_choice.pdf ? ExecPdf() : ExecFiles(); }

namespace {

QString NoteLabel(std::size_t done, std::size_t count) {
  // The label names the note being worked on, one past those done, capped at the end: of 3 notes,
  // 0 done reads "1 of 3" and 3 done still reads "3 of 3".
  return QStringLiteral("Exporting note %1 of %2...").arg(std::min(done + 1, count)).arg(count);
}

}  // namespace

ExportAllOutcome ExportAllRun::ExecFiles() {
  ExportJob job(m_db,
                ExportJobOptions{.outputFolder = m_choice.folder, .format = m_choice.format, .scale = m_choice.scale},
                *this);
  if (job.Start()) {
    RunSlices(Steps{.done = [&job] { return job.Done(); },
                    .step =
                        [&job] {
                          // Returning false lets the slice go on to further notes until its time
                          // is up.
                          job.WriteNextNote();
                          return false;
                        },
                    .notesDone = [&job] { return job.NotesDone(); },
                    .noteCount = job.NoteCount(),
                    .label = [&job] { return NoteLabel(job.NotesDone(), job.NoteCount()); }});
    job.Finish();
  }
  // If Start() fails, the slices and Finish() are skipped, and the tally and the first failure are
  // read as they stand.
  return ExportAllOutcome{job.Tally(), m_cancel, m_firstFailure};
}

ExportAllOutcome ExportAllRun::ExecPdf() {
  using Status = NotesPdfOutcome::Status;
  NotesPdfJob job(m_db.m_notes,
                  NotesPdfJobOptions{.path = m_choice.pdfFile, .title = m_title, .paper = m_choice.paper});
  // Being done here means that `ended` is set, not that job.Done() is true: the pages may be
  // complete while Finish() has yet to run.
  std::optional<NotesPdfOutcome> ended;
  // A page a step; once every page is made, the file is written in a slice
  // of its own, with the progress dialog saying so.
  const auto step = [&] {
    // The stop is passed on before Done() is read, so the same step can act on it instead of
    // making another page.
    if (StopRequested()) job.Stop();
    if (job.Done()) {
      ended = job.Finish();
      return true;
    }
    job.AddNextPage();
    if (afterPage) afterPage(job.PagesDone());
    // True after the last page ends the slice early. The label then changes to "Writing the
    // PDF...", and the next slice calls Finish().
    return job.Done();
  };
  if (job.Start()) {
    RunSlices(Steps{.done = [&ended] { return ended.has_value(); },
                    .step = step,
                    .notesDone = [&job] { return job.PagesDone(); },
                    .noteCount = job.PageCount(),
                    .label = [&job] {
                      return job.Done() ? QStringLiteral("Writing the PDF...") : NoteLabel(job.PagesDone(), job.PageCount());
                    }});
  }
  // When Start() fails no step has run, so the outcome is fetched here. The check keeps Finish()
  // from being called a second time after a normal run.
  if (!ended) ended = job.Finish();
  ExportAllOutcome outcome;
  // The status is mapped onto the tally used for files, with the one PDF counting as one file.
  // Cancellation is read from the status and not from m_cancel, so a Cancel pressed too late to
  // stop the job is not reported as one.
  outcome.cancelled = ended->status == Status::kStopped;
  outcome.tally.written = ended->status == Status::kWritten ? 1 : 0;
  outcome.tally.failed = ended->status == Status::kPdfFailed || ended->status == Status::kNotWritten ? 1 : 0;
  outcome.tally.folderFailed = ended->status == Status::kFolderFailed;
  outcome.tally.stopped = outcome.cancelled;
  if (!ended->reason.empty()) {
    outcome.firstFailure = outcome.tally.folderFailed ? FolderFailure(ended->failedPath, ended->reason)
                                                      : ended->failedPath + ": " + ended->reason;
  }
  return outcome;
}

// Blocks its caller until job.done() is true, while a local event loop keeps events flowing.
// Cancelling does not quit the loop directly; it ends once the job reports that it is done.
void ExportAllRun::RunSlices(const Steps& job) {
  QProgressDialog progress(QStringLiteral("Exporting the notes..."), QStringLiteral("Cancel"), 0,
                           static_cast<int>(job.noteCount), m_parent);
  progress.setObjectName(QStringLiteral("exportProgress"));
  progress.setWindowTitle(QStringLiteral("Export All Notes"));
  progress.setWindowModality(Qt::WindowModal);
  // By default the dialog resets and hides itself on reaching its maximum. A PDF gets there when
  // its last page is made, with the file still to be written, so both behaviours are turned off.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  // Shown by the dialog itself once the job has run this long.
  progress.setMinimumDuration(m_showAfterMs);
  progress.setValue(0);
  connect(&progress, &QProgressDialog::canceled, this, [this] { m_cancel = true; });
  // Published for StopRequested and progressDialog(). It points at a local, so it must be cleared
  // before this method returns.
  m_progress = &progress;

  QEventLoop loop;
  QTimer slice;
  // A zero interval fires again as soon as pending events have been handled, so repaints and
  // clicks get their turn between slices.
  slice.setInterval(0);
  connect(&slice, &QTimer::timeout, this, [&] {
    QElapsedTimer clock;
    clock.start();
    // The clock is read between steps, so one long step can overrun kSliceMs. With steps of 8 ms a
    // slice takes three: it starts the third at 16 ms and stops at 24.
    while (!job.done() && clock.elapsed() < kSliceMs) {
      if (job.step()) break;
    }
    if (job.done()) {
      loop.quit();
      return;
    }
    progress.setLabelText(job.label());
    progress.setValue(static_cast<int>(job.notesDone()));
  });
  slice.start();
  loop.exec();
  slice.stop();
  m_progress = nullptr;
}

}  // namespace vobix
