#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"

// The Win32 window of the viewer: a frame with the menus and accelerators of
// the command table (app/commands.h), a comctl32 toolbar with the viewer's
// own pictures, the "For User:" combo box in a rebar band beside it when two
// or more handheld users are set up, the status bar with the note pane, and
// the note view (note_view.h) filling the rest. Every command ends here.

namespace vobix {
class CVobixViewerApp;
class PrinterChooser;
class SaveFileDialog;
struct CommandRow;
}  // namespace vobix

namespace vobix::win32ui {

class CMainFrame final : public MainWindow {
 public:
  // The drag minimum of the window rectangle, in pixels at 96 dpi.
  static constexpr int kMinDragWidth = 340;
  static constexpr int kMinDragHeight = 344;

  CMainFrame(CVobixViewerApp& app, HINSTANCE instance);
  ~CMainFrame() override;
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Creates the window, hidden, with its bars and view, at the size of the
  // settings (the window rectangle). False when a part could not be made.
  bool LoadFrame();

  // MainWindow: the view invalidated, erased and repainted at once, and the
  // note pane brought up to date.
  void RepaintNow() override;

  // The keys of the table: true when msg was one of them and was sent.
  bool TranslateKeys(MSG* msg);
  // A command sent by a key of the table (its accelerator's number); false
  // for another.
  bool OnKeyCommand(int cmd);
  // The idle update: the toolbar buttons' states and the note pane.
  void UpdateCommandStates();
  // Sends a command as the menu, the toolbar and the keys do.
  void OnCommand(int id);
  // Sends a command only while it is enabled, as its menu item does.
  void OnEnabledCommand(int id);
  // Whether a command of the table is enabled now (its rule, or the window's
  // own state for the bars).
  [[nodiscard]] bool IsEnabled(int id) const;
  // The mouse wheel over the view: a notch is one note.
  void OnViewWheel(int delta);
  // A note file the user chose (File > Open, a drop): shown when it holds
  // notes, said otherwise, with the title naming it.
  void OpenNoteFile(const std::string& path);

  // The drag minimum, scaled to `dpi`, applied to a proposed window
  // rectangle: one smaller than the minimum is corrected by moving its right
  // and bottom edges; true when it passes unchanged.
  static bool OnSizing(RECT* rect, UINT dpi = 96);
  // Called once when Windows ends the session (log-off, shut-down), before
  // it may end the program.
  void SetSessionEnd(std::function<void()> onEnd) { m_onSessionEnd = std::move(onEnd); }
  // The DPI the window is laid out for.
  [[nodiscard]] UINT Dpi() const { return m_dpi; }

  [[nodiscard]] HWND hwnd() const { return m_hWnd; }
  [[nodiscard]] HWND view() const { return m_hView; }
  [[nodiscard]] HWND toolBar() const { return m_hToolBar; }
  [[nodiscard]] HWND reBar() const { return m_hReBar; }
  [[nodiscard]] HWND statusBar() const { return m_hStatusBar; }
  // The user combo box; null with fewer than two users.
  [[nodiscard]] HWND userCombo() const { return m_hUserCombo; }
  // The note pane's text as shown, and the pane's width in pixels.
  [[nodiscard]] std::wstring NotePaneText() const;
  [[nodiscard]] int NotePaneWidth() const;
  [[nodiscard]] CVobixViewerApp& app() const { return m_app; }
  // Stand-ins for the save dialog and the print dialog (tests); null for the
  // system's own. They outlive their use.
  void SetSaveDialog(SaveFileDialog* dialog) { m_saveDialog = dialog; }
  void SetPrinterChooser(PrinterChooser* chooser) { m_printerChooser = chooser; }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNotify(const NMHDR& header, LPARAM lParam);
  bool OnCreate();
  void CreateMenus();
  void CreateAccelerators();
  bool CreateToolBar();
  bool CreateUserBar();
  void FillUserCombo();
  bool CreateStatusBar();
  void LoadToolbarPictures();
  void RecalcLayout();
  void FitStatusPanes();
  void UpdateMenu(HMENU menu);
  void UpdateTitle();
  void ShowPrompt(int id);
  void OnSelChangeUser();
  void OnDropFiles(HDROP drop);
  void OnUserSized(const RECT& rect);
  // A size at 96 dpi in the window's pixels.
  [[nodiscard]] int Scale(int size) const;
  // The window moved to a monitor of another DPI: fonts, pictures, bars and
  // the window's rectangle (the one the system suggests) follow.
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  // The user bar's controls placed for the DPI, and the rebar's bands sized
  // to their children.
  void LayoutUserBar();
  void FitBands();

  // The commands.
  void OnStep(int id);
  void OnFileOpen();
  void OnFileSaveBitmap();
  void OnEditCopy();
  void OnFilePrint();
  void OnHelpViewer();
  void OnHelpKeys();
  void OnAppAbout();
  void OnViewToolbar();
  void OnViewStatusBar();
  // Shows or hides one band of the rebar, and the rebar with it when no band
  // is left.
  void ShowBand(UINT id, bool show);

  // A key of the table: the command and whether it acts only while enabled.
  struct KeyCommand {
    int id;
    bool whileEnabled;
  };

  CVobixViewerApp& m_app;
  HINSTANCE m_hInstance;
  HWND m_hWnd = nullptr;
  HWND m_hView = nullptr;
  HWND m_hToolBar = nullptr;
  HWND m_hReBar = nullptr;
  HWND m_hDlgBar = nullptr;
  HWND m_hUserCombo = nullptr;
  HWND m_hUserLabel = nullptr;
  SIZE m_userBarSize{};  // the user bar's controls' extent
  HWND m_hStatusBar = nullptr;
  HACCEL m_hAccel = nullptr;
  HIMAGELIST m_hImages = nullptr;
  HFONT m_hFont = nullptr;
  bool m_bToolBarShown = true;  // View > Toolbar
  UINT m_dpi = 96;
  std::function<void()> m_onSessionEnd;
  std::vector<KeyCommand> m_keys;
  std::wstring m_notePane;
  std::wstring m_tip;  // the tooltip text last handed to a button
  WheelNotches m_wheel;  // wheel turn not yet made into a step
  SaveFileDialog* m_saveDialog = nullptr;
  PrinterChooser* m_printerChooser = nullptr;
};

// The commands the Win32 window carries out; rows of the table outside it
// (those that need the Qt window's views and dialogs) are left out of its
// menus, toolbar and keys.
[[nodiscard]] bool IsWin32Command(int id);

}  // namespace vobix::win32ui
