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
// current note file and its folder only wakes the loop when a HotSync touches
// them; the check itself stays the idle check. While the note file is missing
// the nearest folder above it that exists is watched instead, so that the
// folders and the file coming into being are seen. A one-shot timer wakes the
// loop when a change has had time to settle. While no note file is known, or
// the current one is missing or no regular file, a slow timer wakes the loop
// as well: the first HotSync (the registry and note files coming into being),
// or a folder made in a place no watch reaches, is then seen without the user
// touching the window.
class IdleDriver final : public QObject {
  Q_OBJECT

 public:
  // lookoutMs: how often the loop is woken while no note file is known or
  // the current one is absent.
  IdleDriver(CVobixViewerApp& app, CMainFrame* frame, int lookoutMs = kLookoutMs);
  ~IdleDriver() override;

  // One idle pass: the change watch, then the command states.
  void OnIdle();
  // Points the watcher at the current note file and its folder (so that a
  // file replaced by a rename is seen), or at the nearest folder above it
  // that exists while it is missing; sets both timers going as needed.
  void SyncWatch();

  [[nodiscard]] const QFileSystemWatcher& watcher() const { return m_watcher; }
  [[nodiscard]] const QTimer& lookout() const { return m_lookout; }
  // The viewer's lookout period.
  static constexpr int kLookoutMs = 2000;

 private:
  CVobixViewerApp& m_app;
  CMainFrame* m_frame;
  QFileSystemWatcher m_watcher;
  QTimer m_lookout;
  QTimer m_settleWake;
  QString m_watchedFile;
  QString m_watchedFolder;
  bool m_busy = false;
};

}  // namespace vobix
