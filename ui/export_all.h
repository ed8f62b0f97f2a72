#pragma once

#include <QDialog>
#include <QObject>

#include <functional>
#include <string>

#include "app/export_job.h"

class QComboBox;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QSpinBox;
class QWidget;

// File > Export All Notes...: the folder, format and scale asked for, the
// export job run on the event loop with a progress dialog, and the closing
// message. The files are exactly those vobix-export writes for the same
// folder, format and scale: the same job writes them.

namespace vobix {

class CVobixDatabase;

// What the user chose.
struct ExportAllChoice {
  std::string folder;
  ExportFormat format = ExportFormat::kBmp;
  int scale = 1;
};

// The dialog: a folder (typed, or chosen with Browse...), the format (BMP or
// PNG) and the scale (1 to 32). OK stays disabled while no folder is given.
class CExportAllDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit CExportAllDlg(const ExportAllChoice& initial, QWidget* parent = nullptr);

  // The choice as it stands: the folder made absolute ("~/" is the home
  // folder, a relative one is taken from the current folder).
  [[nodiscard]] ExportAllChoice Choice() const;

  [[nodiscard]] QLineEdit* folderEdit() const { return m_folder; }
  [[nodiscard]] QComboBox* formatCombo() const { return m_format; }
  [[nodiscard]] QSpinBox* scaleSpin() const { return m_scale; }
  [[nodiscard]] QPushButton* okButton() const { return m_ok; }

 private:
  void Browse();

  QLineEdit* m_folder = nullptr;
  QComboBox* m_format = nullptr;
  QSpinBox* m_scale = nullptr;
  QPushButton* m_ok = nullptr;
};

// How an export from the window ended.
struct ExportAllOutcome {
  ExportTally tally;
  bool cancelled = false;
  // "PATH: REASON" of the first file, or of the folder, that failed.
  std::string firstFailure;
};

// The closing message: the number of files written and of failures, and the
// first failure's reason on a line of its own.
[[nodiscard]] std::string ExportAllSummary(const ExportAllOutcome& outcome);

// One export from the window. The job runs in slices of about kSliceMs on
// the event loop (so the window repaints and answers), inside a loop of its
// own, in which the change watch does not reload the notes it writes. Once it
// has run for showAfterMs a progress dialog with Cancel shows; Cancel stops
// the job between two files.
class ExportAllRun final : public QObject, private ExportJobReport {
  Q_OBJECT

 public:
  static constexpr int kShowAfterMs = 500;
  static constexpr int kSliceMs = 20;

  ExportAllRun(const CVobixDatabase& db, ExportJobOptions options, QWidget* parent);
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

 private:
  void Written(const std::string& path) override;
  void Failed(const std::string& path, const std::vector<std::string>& messages,
              const std::string& reason) override;
  void FolderFailed(const std::string& folder, const std::string& reason) override;
  bool StopRequested() override;
  void RunSlices(ExportJob& job);

  const CVobixDatabase& m_db;
  ExportJobOptions m_options;
  QWidget* m_parent;
  QProgressDialog* m_progress = nullptr;
  int m_showAfterMs = kShowAfterMs;
  bool m_cancel = false;
  std::size_t m_written = 0;
  std::string m_firstFailure;
};

}  // namespace vobix
