#include "ui/export_all.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "notedb/vobix_database.h"

namespace vobix {

CExportAllDlg::CExportAllDlg(const ExportAllChoice& initial, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CExportAllDlg"));
  setWindowTitle(QStringLiteral("Export All Notes"));

  m_folder = new QLineEdit(QFile::decodeName(QByteArray::fromStdString(initial.folder)), this);
  m_folder->setObjectName(QStringLiteral("folder"));
  m_folder->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
  browse->setObjectName(QStringLiteral("browse"));
  connect(browse, &QPushButton::clicked, this, &CExportAllDlg::Browse);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(m_folder, 1);
  folderRow->addWidget(browse);

  m_format = new QComboBox(this);
  m_format->setObjectName(QStringLiteral("format"));
  m_format->addItem(QStringLiteral("BMP"), static_cast<int>(ExportFormat::kBmp));
  m_format->addItem(QStringLiteral("PNG"), static_cast<int>(ExportFormat::kPng));
  m_format->setCurrentIndex(initial.format == ExportFormat::kPng ? 1 : 0);

  m_scale = new QSpinBox(this);
  m_scale->setObjectName(QStringLiteral("scale"));
  m_scale->setRange(1, kMaxExportScale);
  m_scale->setValue(initial.scale);

  auto* form = new QFormLayout;
  // A row of a layout gets no buddy of its own: the label is given the edit.
  auto* folderLabel = new QLabel(QStringLiteral("&Folder:"), this);
  folderLabel->setBuddy(m_folder);
  form->addRow(folderLabel, folderRow);
  form->addRow(QStringLiteral("F&ormat:"), m_format);
  form->addRow(QStringLiteral("&Scale:"), m_scale);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  m_ok->setText(QStringLiteral("&Export"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  const auto updateOk = [this] { m_ok->setEnabled(!m_folder->text().trimmed().isEmpty()); };
  connect(m_folder, &QLineEdit::textChanged, this, updateOk);
  updateOk();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void CExportAllDlg::Browse() {
  const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Export All Notes To"),
                                                           m_folder->text().isEmpty() ? QDir::homePath()
                                                                                      : m_folder->text());
  if (!chosen.isEmpty()) m_folder->setText(chosen);
}

ExportAllChoice CExportAllDlg::Choice() const {
  QString folder = m_folder->text().trimmed();
  if (folder == QStringLiteral("~") || folder.startsWith(QStringLiteral("~/"))) {
    folder = QDir::homePath() + folder.mid(1);
  }
  if (!folder.isEmpty()) folder = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
  ExportAllChoice choice;
  choice.folder = QFile::encodeName(folder).toStdString();
  choice.format = static_cast<ExportFormat>(m_format->currentData().toInt());
  choice.scale = m_scale->value();
  return choice;
}

namespace {

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string ExportAllSummary(const ExportAllOutcome& outcome) {
  const ExportTally& tally = outcome.tally;
  std::string text = outcome.cancelled                                  ? "Export cancelled: "
                     : tally.written == 0 && !outcome.firstFailure.empty() ? "Export failed: "
                                                                           : "Export finished: ";
  text += Count(tally.written, "file", "files") + " written, " + std::to_string(tally.failed) + " failed";
  if (tally.withoutBitmap > 0) text += ", " + Count(tally.withoutBitmap, "note", "notes") + " without a bitmap";
  if (!outcome.firstFailure.empty()) text += "\n" + outcome.firstFailure;
  return text;
}

ExportAllRun::ExportAllRun(const CVobixDatabase& db, ExportJobOptions options, QWidget* parent)
    : m_db(db), m_options(std::move(options)), m_parent(parent) {}

ExportAllRun::~ExportAllRun() = default;

void ExportAllRun::Written(const std::string&) {
  ++m_written;
  if (afterFile) afterFile(m_written);
}

void ExportAllRun::Failed(const std::string& path, const std::vector<std::string>&, const std::string& reason) {
  if (m_firstFailure.empty()) m_firstFailure = path + ": " + reason;
}

void ExportAllRun::FolderFailed(const std::string& folder, const std::string& reason) {
  if (m_firstFailure.empty()) m_firstFailure = folder + ": " + reason;
}

bool ExportAllRun::StopRequested() {
  // Its Cancel button, Escape or its close box; or cancel() called on it.
  if (m_progress != nullptr && m_progress->wasCanceled()) m_cancel = true;
  return m_cancel;
}

ExportAllOutcome ExportAllRun::Exec() {
  ExportJob job(m_db, m_options, *this);
  if (job.Start()) {
    RunSlices(job);
    job.Finish();
  }
  return ExportAllOutcome{job.Tally(), m_cancel, m_firstFailure};
}

void ExportAllRun::RunSlices(ExportJob& job) {
  QProgressDialog progress(QStringLiteral("Exporting the notes..."), QStringLiteral("Cancel"), 0,
                           static_cast<int>(job.NoteCount()), m_parent);
  progress.setObjectName(QStringLiteral("exportProgress"));
  progress.setWindowTitle(QStringLiteral("Export All Notes"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  // Shown by the dialog itself once the job has run this long.
  progress.setMinimumDuration(m_showAfterMs);
  progress.setValue(0);
  connect(&progress, &QProgressDialog::canceled, this, [this] { m_cancel = true; });
  m_progress = &progress;

  QEventLoop loop;
  QTimer slice;
  slice.setInterval(0);
  connect(&slice, &QTimer::timeout, this, [&] {
    QElapsedTimer clock;
    clock.start();
    while (!job.Done() && clock.elapsed() < kSliceMs) job.WriteNextNote();
    if (job.Done()) {
      loop.quit();
      return;
    }
    progress.setLabelText(QStringLiteral("Exporting note %1 of %2...").arg(job.NotesDone() + 1).arg(job.NoteCount()));
    progress.setValue(static_cast<int>(job.NotesDone()));
  });
  slice.start();
  loop.exec();
  slice.stop();
  m_progress = nullptr;
}

}  // namespace vobix
