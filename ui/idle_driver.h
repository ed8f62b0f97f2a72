#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

namespace vobix {

class CMainFrame;
class CVobixViewerApp;

// Runs the application's change watch and the frame's command-state update
// each time the event loop is about to wait. A file-system watcher on the
// current note file only wakes the loop when a HotSync touches the file; the
// check itself stays the idle check.
class IdleDriver final : public QObject {
  Q_OBJECT

 public:
  IdleDriver(CVobixViewerApp& app, CMainFrame* frame);
  ~IdleDriver() override;

  // One idle pass: the change watch, then the command states.
  void OnIdle();
  // Points the watcher at the current note file (and its folder, so that a
  // file replaced by a rename is seen).
  void SyncWatch();

  [[nodiscard]] const QFileSystemWatcher& watcher() const { return m_watcher; }

 private:
  CVobixViewerApp& m_app;
  CMainFrame* m_frame;
  QFileSystemWatcher m_watcher;
  QString m_watchedFile;
  bool m_busy = false;
};

}  // namespace vobix
