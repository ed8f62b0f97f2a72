#include "ui/background_load.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <limits>
#include <thread>
#include <utility>

#include "platform/files.h"

namespace vobix {
namespace {

// What the reading thread fills in; shared, so that a reading given up on
// (Cancel) ends on its own and frees what it read.
struct Reading {
  CVobixDatabase notes;
  LoadResult result;
  std::atomic<bool> done{false};
  // Set and cleared on the window's thread: ends the wait at once when the
  // reading ends.
  std::function<void()> wake;
};

// A file read again after it moved while it was read, at most this often;
// the last reading is taken then.
constexpr int kMostReadings = 5;

}  // namespace

namespace {

// The progress dialog, made only once a reading has run long enough.
std::unique_ptr<QProgressDialog> MakeProgress(const std::string& path, QWidget* parent) {
  auto progress = std::make_unique<QProgressDialog>(parent);
  progress->setObjectName(QStringLiteral("loadProgress"));
  progress->setWindowTitle(QStringLiteral("Vobix! Viewer"));
  progress->setLabelText(QStringLiteral("Reading the notes of %1...")
                             .arg(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName()));
  progress->setCancelButtonText(QStringLiteral("Cancel"));
  progress->setRange(0, 0);  // how far a reading has come is not known
  progress->setWindowModality(Qt::WindowModal);
  progress->setAutoClose(false);
  progress->setAutoReset(false);
  // Shown by the caller, not after a time of the dialog's own.
  progress->setMinimumDuration(std::numeric_limits<int>::max());
  progress->reset();
  return progress;
}

}  // namespace

BackgroundLoadOutcome LoadInBackground(const std::string& path, QWidget* parent, const BackgroundLoadOptions& options) {
  BackgroundLoadOutcome outcome;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  std::unique_ptr<QProgressDialog> progress;
  for (int reading = 1; reading <= kMostReadings; ++reading) {
    auto state = std::make_shared<Reading>();
    const FileProbe before = ProbeFile(path);
    std::thread worker([state, path, beforeRead = options.beforeRead] {
      if (beforeRead) beforeRead();
      state->result = state->notes.Load(path);
      state->done = true;
      if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [state] {
              if (state->wake) state->wake();
            },
            Qt::QueuedConnection);
      }
    });
    QEventLoop loop;
    bool cancelled = false;
    state->wake = [&loop] { loop.quit(); };
    // Cancel, Escape or the close box (canceled), or cancel() called.
    const auto checkCancel = [&] {
      if (progress && progress->wasCanceled()) cancelled = true;
      if (state->done || cancelled) loop.quit();
    };
    QTimer poll;  // only a fallback: the reading's end wakes the loop itself
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, checkCancel);
    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, &loop, [&] {
      if (state->done) return;
      if (!progress) {
        progress = MakeProgress(path, parent);
        QObject::connect(progress.get(), &QProgressDialog::canceled, &loop, [&cancelled, &loop] {
          cancelled = true;
          loop.quit();
        });
      }
      if (progress->isVisible()) return;
      progress->show();
      if (options.progressShown) options.progressShown(progress.get());
    });
    poll.start();
    show.start(reading == 1 ? options.showAfterMs : 0);
    if (!state->done) loop.exec();
    state->wake = nullptr;
    if (progress) QObject::disconnect(progress.get(), &QProgressDialog::canceled, &loop, nullptr);
    if (cancelled && !state->done) {
      // The reading goes on to its end on its own and is let go there.
      worker.detach();
      outcome.cancelled = true;
      break;
    }
    worker.join();
    outcome.cancelled = cancelled;
    if (cancelled) break;
    // Taken only when the file stayed as it was while it was read.
    if (ProbeFile(path) == before || reading == kMostReadings) {
      outcome.notes = std::make_unique<CVobixDatabase>(std::move(state->notes));
      outcome.result = std::move(state->result);
      break;
    }
  }
  if (progress) progress->hide();
  QApplication::restoreOverrideCursor();
  return outcome;
}

}  // namespace vobix
