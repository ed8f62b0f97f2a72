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
};

// A file read again after it moved while it was read, at most this often;
// the last reading is taken then.
constexpr int kMostReadings = 5;

}  // namespace

BackgroundLoadOutcome LoadInBackground(const std::string& path, QWidget* parent, const BackgroundLoadOptions& options) {
  BackgroundLoadOutcome outcome;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  QProgressDialog progress(parent);
  progress.setObjectName(QStringLiteral("loadProgress"));
  progress.setWindowTitle(QStringLiteral("Vobix! Viewer"));
  progress.setLabelText(QStringLiteral("Reading the notes of %1...")
                            .arg(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName()));
  progress.setCancelButtonText(QStringLiteral("Cancel"));
  progress.setRange(0, 0);  // how far a reading has come is not known
  progress.setWindowModality(Qt::WindowModal);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setMinimumDuration(std::numeric_limits<int>::max());  // shown by the timer below
  progress.cancel();  // not shown until the timer says
  progress.reset();

  for (int reading = 1; reading <= kMostReadings; ++reading) {
    auto state = std::make_shared<Reading>();
    const FileProbe before = ProbeFile(path);
    std::thread worker([state, path, beforeRead = options.beforeRead] {
      if (beforeRead) beforeRead();
      state->result = state->notes.Load(path);
      state->done = true;
    });
    QEventLoop loop;
    bool cancelled = false;
    QTimer poll;
    poll.setInterval(15);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      // Cancel, Escape or the close box (canceled), or cancel() called.
      if (progress.wasCanceled()) cancelled = true;
      if (state->done || cancelled) loop.quit();
    });
    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, &loop, [&] {
      if (state->done || progress.isVisible()) return;
      progress.show();
      if (options.progressShown) options.progressShown(&progress);
    });
    const QMetaObject::Connection cancel = QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
      cancelled = true;
      loop.quit();
    });
    poll.start();
    show.start(reading == 1 ? options.showAfterMs : 0);
    loop.exec();
    QObject::disconnect(cancel);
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
  progress.hide();
  QApplication::restoreOverrideCursor();
  return outcome;
}

}  // namespace vobix
