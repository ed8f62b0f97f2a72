#pragma once

#include <QDialog>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

#include "app/export_job.h"
#include "platform/paper_size.h"

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QSpinBox;
class QWidget;

// File > Export All Notes...: the format asked for, with the folder and the
// scale for BMP and PNG or the file and the paper for PDF; the export job run
// on the event loop with a progress dialog, and the closing message. The
// files are exactly those vobix-export writes for the same options: the same
// jobs write them (app/export_job.h, render/notes_pdf_job.h).

namespace vobix {

class CVobixDatabase;

// What the user chose.
struct ExportAllChoice {
  std::string folder{};  // BMP and PNG: the folder the files go to
  ExportFormat format = ExportFormat::kBmp;
  int scale = 1;
  bool pdf = false;        // one PDF of every note instead of a file per note
  std::string pdfFile{};   // the PDF file
  PaperSize paper = PaperSize::kA4;
};

// The name suggested for the PDF of a note file: its name with ".pdf" in
// place of its last extension ("VobixNotes.pdf" of "/a/VobixNotes.dat").
[[nodiscard]] std::string SuggestedPdfName(const std::string& noteFile);

// The dialog: the format (BMP, PNG or PDF); for BMP and PNG a folder (typed,
// or chosen with Browse...) and the scale (1 to 32), for PDF a file (typed,
// or chosen with Browse...; "<note file's name>.pdf" suggested in the folder
// of the last one) and the paper. OK stays disabled while no folder or file
// is given; a PDF file that is there already is replaced only when the user
// says so.
class CExportAllDlg final : public QDialog {
  Q_OBJECT

 public:
  CExportAllDlg(const ExportAllChoice& initial, const std::string& noteFile, QWidget* parent = nullptr);

  // The choice as it stands: the folder and the file made absolute ("~/" is
  // the home folder, a relative one is taken from the current folder), a
  // PDF file named without an extension given ".pdf".
  [[nodiscard]] ExportAllChoice Choice() const;

  void accept() override;

  [[nodiscard]] QLineEdit* folderEdit() const { return m_folder; }
  [[nodiscard]] QComboBox* formatCombo() const { return m_format; }
  [[nodiscard]] QSpinBox* scaleSpin() const { return m_scale; }
  [[nodiscard]] QComboBox* paperCombo() const { return m_paper; }
  [[nodiscard]] QPushButton* okButton() const { return m_ok; }

 private:
  void BuildLayout(QLayout* folderRow);
  [[nodiscard]] bool PdfChosen() const;
  void FormatChanged();
  void Browse();
  void BrowsePdf();

  QLineEdit* m_folder = nullptr;  // the folder, or for PDF the file
  QLabel* m_folderLabel = nullptr;
  QComboBox* m_format = nullptr;
  QSpinBox* m_scale = nullptr;
  QComboBox* m_paper = nullptr;
  QPushButton* m_ok = nullptr;
  // What the edit holds for the kind not on show.
  QString m_otherText;
  bool m_showsPdf = false;
  ExportFormat m_fileFormat;  // BMP or PNG, the last chosen
  // The PDF file the file dialog has asked about replacing already.
  QString m_replaceAgreed;
};

// How an export from the window ended.
// One export from the window. The job runs in slices of about kSliceMs on
// the event loop (so the window repaints and answers), inside a loop of its
// own, in which the change watch does not reload the notes it writes. Once it
// has run for showAfterMs a progress dialog with Cancel shows; Cancel stops
// the job between two files, or for PDF between two pages, and then no PDF
// is written.
class ExportAllRun final : public QObject, private ExportJobReport {
  Q_OBJECT

 public:
  static constexpr int kShowAfterMs = 500;
  static constexpr int kSliceMs = 20;

  // `title` is the PDF's title: the note file's name.
  ExportAllRun(const CVobixDatabase& db, ExportAllChoice choice, std::string title, QWidget* parent);
  ~ExportAllRun() override;

  // Runs the job to its end, or until cancelled.
  ExportAllOutcome Exec();
  // As the Cancel button does.
  void Cancel() { m_cancel = true; }
  void SetShowAfterMs(int ms) { m_showAfterMs = ms; }
  // The progress dialog while Exec runs; null otherwise.
  [[nodiscard]] QProgressDialog* progressDialog() const { return m_progress; }
  // Called after each file written, with the number written so far.
  std::function<void(std::size_t)> afterFile;
  // For PDF: called after each page made, with the pages made so far.
  std::function<void(std::size_t)> afterPage;

 private:
  void Written(const std::string& path) override;
  void Failed(const std::string& path, const std::vector<std::string>& messages,
              const std::string& reason) override;
  void FolderFailed(const std::string& folder, const std::string& reason) override;
  bool StopRequested() override;
  ExportAllOutcome ExecFiles();
  ExportAllOutcome ExecPdf();
  // A job as the slices step it: `step` returns true when the slice is to
  // end after it, so that the progress dialog shows `label` before a long
  // step.
  struct Steps {
    std::function<bool()> done;
    std::function<bool()> step;
    std::function<std::size_t()> notesDone;
    std::size_t noteCount = 0;
    std::function<QString()> label;
  };
  void RunSlices(const Steps& job);

  const CVobixDatabase& m_db;
  ExportAllChoice m_choice;
  std::string m_title;
  QWidget* m_parent;
  QProgressDialog* m_progress = nullptr;
  int m_showAfterMs = kShowAfterMs;
  bool m_cancel = false;
  std::size_t m_written = 0;
  std::string m_firstFailure;
};

}  // namespace vobix
