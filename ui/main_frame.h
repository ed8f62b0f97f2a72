#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/commands.h"
#include "app/main_window.h"
#include "app/vobix_viewer_app.h"
#include "platform/paper_size.h"
#include "ui/background_load.h"
#include "ui/export_all.h"
#include "ui/recent_files.h"

class QAction;
class QCloseEvent;
class QComboBox;
class QFontMetrics;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QMimeData;
class QRect;
class QSize;
class QToolBar;

namespace vobix {

class CNoteView;
class COverviewView;
struct CCmdUI;
struct CommandBinding;
struct CommandRow;

// The viewer's only top-level window: menu, toolbar, the user bar when two or
// more handheld users are set up, the note view and the status bar. Every
// command ends here.
class CMainFrame final : public QMainWindow, public MainWindow {
  Q_OBJECT

 public:
  // The drag minimum of the window, in pixels.
  static constexpr int kMinDragWidth = 340;
  static constexpr int kMinDragHeight = 344;

  explicit CMainFrame(CVobixViewerApp& app);
  ~CMainFrame() override;

  // Builds the window (size from the settings, view, toolbar, user bar,
  // status bar). False when a part could not be made.
  bool LoadFrame();

  // MainWindow: invalidate the view and repaint it at once.
  void RepaintNow() override;

  // The update of command states, run while idle and before a menu drops
  // down: each command's enabling rule and check mark from the command
  // table, and the note pane's text.
  void UpdateCommandStates();

  // Sends a command as the menu, toolbar and keys do: its handler from the
  // command table, then the command states.
  void OnCommand(int id);
  // Sends a command only while it is enabled, as its menu item does.
  void OnEnabledCommand(int id);
  // The mouse wheel over the view: a notch (kWheelNotch) is one note, rolled
  // up the previous, down the next.
  void OnViewWheel(int angleDelta);
  static constexpr int kWheelNotch = vobix::kWheelNotch;

  // Shows the notes of a note file the user chose (File > Open, Open Recent,
  // a drop): the user list stays, with no user chosen, the title names the
  // file, it is watched and heads the recent files. A file that does not open or holds no
  // notes is said, and the notes on show stay; a recent file that is gone
  // leaves the list.
  void OpenNoteFile(const std::string& path);
  // The note file named at startup, opened already, read off the window's
  // thread once the window is up (busy cursor, progress with Cancel), then
  // shown as a named file is.
  void LoadNamedFileInBackground();
  // The synced note file left unread at startup
  // (CVobixViewerApp::InitInstanceSyncedUnread), read in the same way, then
  // shown as a synced file is.
  void LoadSyncedFileInBackground();
  // Whether the note file at `path` is read off the window's thread: one that
  // opens, on a network share or a FUSE mount (or always, in tests).
  [[nodiscard]] bool ReadsAside(const std::string& path) const;
  // Whether a note file is being read: the window then takes no command.
  [[nodiscard]] bool IsLoading() const { return m_loading; }
  // How the reading of a note file runs (tests: a slow file).
  void SetLoadOptions(BackgroundLoadOptions options) { m_loadOptions = std::move(options); }
  // The recent files, and the path at `index` of the list opened as its
  // Open Recent item does.
  [[nodiscard]] RecentFiles& recentFiles() { return m_recent; }
  void OnFileOpenRecent(std::size_t index);
  [[nodiscard]] QMenu* recentMenu() const { return m_recentMenu; }
  // Export All Notes with a choice made already: the job, its progress
  // dialog and the closing message. `run` may adjust the run (tests).
  ExportAllOutcome ExportAllNotes(const ExportAllChoice& choice,
                                  const std::function<void(ExportAllRun&)>& prepare = {});
  // Whether an export is running: the window then takes no command.
  [[nodiscard]] bool IsExporting() const { return m_exporting; }
  // The first local file a drag carries, if any.
  [[nodiscard]] static std::optional<QString> DroppedFile(const QMimeData* data);

  // Note commands.
  void OnNotesFirst();
  void OnNotesPrev();
  void OnNotesNext();
  void OnNotesLast();
  void OnUpdateIndicatorNote(CCmdUI& cmdUI) const;
  // The bars.
  void OnViewToolbar();
  void OnViewStatusBar();
  void OnUpdateViewToolbar(CCmdUI& cmdUI) const;
  void OnUpdateViewStatusBar(CCmdUI& cmdUI) const;
  // The overview of every note in place of the note view, and back.
  void OnViewOverview();
  void OnUpdateViewOverview(CCmdUI& cmdUI) const;
  // The user switch: the user whose index is the selected item's data.
  void OnSelChangeUser();

  // Commands on the current note and the dialogs.
  void OnFileOpen();
  void OnFileExportAll();
  void OnHelpKeys();
  void OnFileSaveBitmap();
  void OnEditCopy();
  void OnFilePrint();
  void OnHelpViewer();
  void OnAppAbout();
  void OnAppExit();

  // The drag minimum, applied to a window rectangle the user proposes by
  // dragging a border: one smaller than the minimum is corrected by moving
  // its right and bottom edges; true when it passes unchanged.
  static bool OnSizing(QRect* rect);
  // A resize the user made by dragging a border: below the minimum the
  // window is corrected and nothing is stored; otherwise the size becomes the
  // width and height settings.
  void OnUserResized(QSize size);

  // The prompt of a menu item or a button in the message pane ("Ready" for
  // none), wrapped between words where the pane is narrower than it.
  void ShowPrompt(const QString& tip);
  [[nodiscard]] static QString WrapPrompt(const QString& text, const QFontMetrics& metrics, int width);

  // Parts, for the application's wiring and for tests.
  [[nodiscard]] QAction* action(int id) const;
  [[nodiscard]] CNoteView* view() const { return m_wndView; }
  [[nodiscard]] COverviewView* overview() const { return m_overview; }
  [[nodiscard]] bool OverviewShown() const;
  [[nodiscard]] QToolBar* toolBar() const { return m_wndToolBar; }
  // The user bar; null with fewer than two users.
  [[nodiscard]] QToolBar* dlgBar() const { return m_wndDlgBar; }
  [[nodiscard]] QComboBox* userCombo() const { return m_userCombo; }
  [[nodiscard]] QLabel* messagePane() const { return m_messagePane; }
  [[nodiscard]] QLabel* notePane() const { return m_notePane; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Accepts a drag that carries a local file, as a copy or a link.
  static bool AcceptFileDrop(QDropEvent* event);

 private:
  // A command of the table with its binding and its action.
  struct Command {
    const CommandRow* row;
    const CommandBinding* binding;
    QAction* action;
  };

  // A note command: the step, then the view repainted.
  void StepNote(CVobixViewerApp::NoteStep step);
  // With the overview shown: its mark scrolled into sight after a command
  // chose another note.
  void FollowMark();
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateUserBar();
  void FillUserCombo();
  // Selects the user whose note file is on show, or none.
  void SelectCurrentUser();
  // The keys the user list takes for itself while it has the focus.
  [[nodiscard]] static bool IsListKey(const QKeyEvent& key);
  void CreateStatusBar();
  void CreateAccelerators();
  // "Vobix! Viewer", with " - " and the file's name for a file the user named.
  void UpdateTitle();
  // File > Open Recent's items, from the recent files.
  void FillRecentMenu();
  // The note pane as wide as its text.
  void FitNotePane();
  // The note view's accessible name ("Note 3 Of 12") and description (the
  // note file), set when they change.
  void UpdateViewAccessibility();
  // A note file named on the command line and shown heads the recent files.
  void RememberNamedFile();
  // Reads a note file that opened off the window's thread, the commands held
  // meanwhile.
  BackgroundLoadOutcome ReadNoteFile(const std::string& path);

  CVobixViewerApp& m_app;
  QToolBar* m_wndToolBar = nullptr;
  QToolBar* m_wndDlgBar = nullptr;  // the user bar; only with two or more users
  QComboBox* m_userCombo = nullptr;
  QLabel* m_messagePane = nullptr;
  QLabel* m_notePane = nullptr;
  QFrame* m_viewEdge = nullptr;     // the view's sunken edge
  CNoteView* m_wndView = nullptr;
  COverviewView* m_overview = nullptr;  // shown in the view's place
  std::map<int, Command> m_commands;
  QMenu* m_recentMenu = nullptr;
  RecentFiles m_recent;
  // The last export's choice; the PDF's paper at first the user's (as
  // vobix-export chooses it).
  ExportAllChoice m_lastExport{.paper = DefaultPaperSize()};
  bool m_exporting = false;
  bool m_loading = false;
  BackgroundLoadOptions m_loadOptions;
  ExportAllRun* m_run = nullptr;  // the export running, if any
  bool m_closeAfterExport = false;
  bool m_bApplyingSize = false;
  WheelNotches m_wheel;  // wheel turn not yet made into a step
};

}  // namespace vobix
