#include "ui/idle_driver.h"

#include <QAbstractEventDispatcher>
#include <QFileInfo>
#include <QThread>

#include "app/vobix_viewer_app.h"
#include "ui/main_frame.h"

namespace vobix {

namespace {

// The folder to watch for the file at `file`: its own folder when that
// exists, else the nearest one above it that does.
QString FolderToWatch(const QString& file) {
  QString folder = QFileInfo(file).absolutePath();
  while (!QFileInfo(folder).isDir()) {
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent == folder) return {};
    folder = parent;
  }
  return folder;
}

}  // namespace

IdleDriver::IdleDriver(CVobixViewerApp& app, CMainFrame* frame, int lookoutMs) : m_app(app), m_frame(frame) {
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &IdleDriver::OnIdle);
  }
  // The notifications wake the loop and start a settling change's interval
  // again. A file replaced by a rename drops out of the watch and is added
  // again here.
  connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString&) {
    m_app.NoteFileTouched();
    SyncWatch();
  });
  connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString&) {
    m_app.NoteFileTouched();
    SyncWatch();
  });
  // The timeouts only wake the loop, like the watcher's notifications.
  m_lookout.setInterval(lookoutMs);
  connect(&m_lookout, &QTimer::timeout, this, [] {});
  m_settleWake.setSingleShot(true);
  connect(&m_settleWake, &QTimer::timeout, this, [] {});
  SyncWatch();
}

IdleDriver::~IdleDriver() = default;

void IdleDriver::OnIdle() {
  // Not while a modal dialog or message box runs its own loop: a command in
  // progress may hold a note that a reload would free. The watch runs again
  // once the main loop is back.
  if (m_busy || QThread::currentThread()->loopLevel() > 1) return;
  // Nor while a note file is read off the window's thread: its store is
  // taken in when the reading ends.
  if (m_frame != nullptr && m_frame->IsLoading()) return;
  m_busy = true;
  m_app.OnIdle(0);
  if (m_frame != nullptr) m_frame->UpdateCommandStates();
  SyncWatch();
  m_busy = false;
}

void IdleDriver::SyncWatch() {
  const QString file = QString::fromStdString(m_app.GetCurrentFile());
  const bool lookout = file.isEmpty() || m_app.CurrentFileAbsent();
  if (lookout && !m_lookout.isActive()) m_lookout.start();
  if (!lookout && m_lookout.isActive()) m_lookout.stop();

  const int settleMs = m_app.MsUntilNextCheck();
  if (settleMs < 0) {
    m_settleWake.stop();
  } else if (!m_settleWake.isActive() || m_settleWake.remainingTime() > settleMs) {
    // One millisecond more, so that the wake-up does not come just before.
    m_settleWake.start(settleMs + 1);
  }

  const QString folder = file.isEmpty() ? QString() : FolderToWatch(file);
  if (file != m_watchedFile || folder != m_watchedFolder) {
    if (!m_watcher.files().isEmpty()) m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty()) m_watcher.removePaths(m_watcher.directories());
    m_watchedFile = file;
    m_watchedFolder = folder;
    if (!folder.isEmpty()) m_watcher.addPath(folder);
  }
  if (!file.isEmpty() && !m_watcher.files().contains(file) && QFileInfo(file).isFile()) {
    m_watcher.addPath(file);
  }
}

}  // namespace vobix
