#include "ui/idle_driver.h"

#include <QAbstractEventDispatcher>
#include <QFileInfo>
#include <QThread>

#include "app/vobix_viewer_app.h"
#include "ui/main_frame.h"

namespace vobix {

IdleDriver::IdleDriver(CVobixViewerApp& app, CMainFrame* frame) : m_app(app), m_frame(frame) {
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &IdleDriver::OnIdle);
  }
  // The notifications only wake the loop; what they say is not used. A file
  // replaced by a rename drops out of the watch and is added again here.
  connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString&) { SyncWatch(); });
  connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString&) { SyncWatch(); });
  // Its timeouts only wake the loop, like the watcher's notifications.
  m_lookout.setInterval(kLookoutMs);
  connect(&m_lookout, &QTimer::timeout, this, [] {});
  SyncWatch();
}

IdleDriver::~IdleDriver() = default;

void IdleDriver::OnIdle() {
  // Not while a modal dialog or message box runs its own loop: a command in
  // progress may hold a note that a reload would free. The watch runs again
  // once the main loop is back.
  if (m_busy || QThread::currentThread()->loopLevel() > 1) return;
  m_busy = true;
  m_app.OnIdle(0);
  if (m_frame != nullptr) m_frame->UpdateCommandStates();
  SyncWatch();
  m_busy = false;
}

void IdleDriver::SyncWatch() {
  const QString file = QString::fromStdString(m_app.GetCurrentFile());
  if (file.isEmpty() && !m_lookout.isActive()) m_lookout.start();
  if (!file.isEmpty() && m_lookout.isActive()) m_lookout.stop();
  if (file != m_watchedFile) {
    if (!m_watcher.files().isEmpty()) m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty()) m_watcher.removePaths(m_watcher.directories());
    m_watchedFile = file;
    if (!file.isEmpty()) {
      const QString folder = QFileInfo(file).absolutePath();
      if (QFileInfo(folder).isDir()) m_watcher.addPath(folder);
    }
  }
  if (!file.isEmpty() && !m_watcher.files().contains(file) && QFileInfo(file).isFile()) {
    m_watcher.addPath(file);
  }
}

}  // namespace vobix
