#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace vobix {

class CMainFrame;
class CVobixViewerApp;

// Runs the application's change watch and the frame's command-state update
// each time the event loop is about to wait. A file-system watcher on the
// current note file only wakes the loop when a HotSync touches the file; the
// check itself stays the idle check. While no note file is known there is
// nothing to watch, so a slow timer wakes the loop instead: the first HotSync
// (the registry and note files coming into being) is then seen without the
// user touching the window.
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
  [[nodiscard]] const QTimer& lookout() const { return m_lookout; }

  // How often the loop is woken while no note file is known.
  static constexpr int kLookoutMs = 2000;

 private:
  CVobixViewerApp& m_app;
  CMainFrame* m_frame;
  QFileSystemWatcher m_watcher;
  QTimer m_lookout;
  QString m_watchedFile;
  bool m_busy = false;
};

}  // namespace vobix
