// The frame's commands on the note and its dialogs: File > Open, Save As,
// Print, Edit > Copy, Help, Keys and Mouse, and About.

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/dialog_texts.h"
#include "app/note_export.h"
#include "app/vobix_viewer_app.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/win32/text.h"
#include "win32ui/main_frame.h"
#include "win32ui/note_export.h"
#include "win32ui/note_print.h"
#include "win32ui/resource_ids.h"

namespace vobix::win32ui {

namespace {

// The fallback applies only when EnvironmentValue returns nothing. The variable is looked up
// afresh on every call, so nothing here caches an address.
std::string WebAddress(const char* environment, const char* fallback) {
  return EnvironmentValue(environment).value_or(fallback);
}

INT_PTR CALLBACK HelpProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      const std::string text = HelpText(WebAddress(kHotSyncDownloadEnvironment, kDefaultHotSyncDownload));
      ::SetDlgItemTextW(dialog, IDC_HELP_TEXT, win32::Widen(text).c_str());
      return TRUE;  // the focus on the default button
    }
    case WM_COMMAND:
      // Esc and the title bar's close button arrive as IDCANCEL, so without that test they would
      // not close the box.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) ::EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    default:
      // FALSE hands the message back to the dialog manager for its default handling.
      return FALSE;
  }
}

// The address is looked up once for the button's caption and again at each click. Only OK and
// Cancel end the box.
INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      const std::string site = WebAddress(kMakerSiteEnvironment, kDefaultMakerSite);
      ::SetDlgItemTextW(dialog, IDC_VISIT_WEB, win32::Widen(VisitCaption(site)).c_str());
      ::SetDlgItemTextW(dialog, IDC_ABOUT_NOTICE, win32::Widen(kAboutNotice).c_str());
      ::SetDlgItemTextW(dialog, IDC_ABOUT_INVITATION, win32::Widen(kAboutInvitation).c_str());
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_VISIT_WEB) {
        // The browser starts on its own; the box stays open.
        const std::string site = WebAddress(kMakerSiteEnvironment, kDefaultMakerSite);
        // The variable can hold any text, and the "open" verb would start a program or document as
        // readily as a page, so anything IsWebAddress rejects is ignored.
        if (IsWebAddress(site)) {
          ::ShellExecuteW(dialog, L"open", win32::Widen(site).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
      } else if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, LOWORD(wParam));
      }
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CMainFrame::OnFileOpen() {
  // Zero-filled, so the dialog starts with an empty file name. The size leaves room for the
  // longest extended Windows path and its terminator.
  std::wstring file(32768, L'\0');
  std::wstring folder;
  if (!m_app.GetCurrentFile().empty()) folder = win32::Widen(FolderOfFile(m_app.GetCurrentFile()));
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = m_hWnd;
  // Every file is offered: note files carry no fixed extension.
  dialog.lpstrFilter = L"All files (*.*)\0*.*\0";
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  // With no current file, nullptr leaves the starting folder to Windows. Otherwise the pointer
  // borrows from folder, which must outlive the call.
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = L"Open Note File";
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR;
  // FALSE means cancelled or failed alike; both leave the current note as it is.
  if (::GetOpenFileNameW(&dialog) == FALSE) return;
  // Drops the unused rest of the buffer: for C:\a the string shrinks from 32768 characters to 4.
  // Otherwise the trailing nulls would go into the path.
  file.resize(file.find(L'\0'));
  OpenNoteFile(win32::Narrow(file));
}

void CMainFrame::OnFileSaveBitmap() {
  Win32SaveFileDialog own(m_hWnd);
  // A dialog set in m_saveDialog takes precedence. The local one is built either way, at function
  // scope, so the reference stays valid through the save.
  SaveFileDialog& dialog = m_saveDialog != nullptr ? *m_saveDialog : own;
  SaveCurrentNoteBitmap(m_app.CurrentNote(), m_app.CurrentNoteIndex(), dialog, m_app.Messages());
}

void CMainFrame::OnEditCopy() {
  Win32Clipboard clipboard(m_hWnd);
  CopyCurrentNoteBitmap(m_app.CurrentNote(), clipboard, m_app.Messages());
}

void CMainFrame::OnFilePrint() {
  Win32PrinterChooser own(m_hWnd);
  PrinterChooser& chooser = m_printerChooser != nullptr ? *m_printerChooser : own;
  PrintCurrentNote(m_app.CurrentNote(), chooser, m_app.Messages());
  // Drawing left the note's scale at the printer's: the view sets it back.
  RepaintNow();
}

void CMainFrame::OnHelpViewer() { ::DialogBoxParamW(m_hInstance, MAKEINTRESOURCEW(IDD_HELP), m_hWnd, HelpProc, 0); }

void CMainFrame::OnAppAbout() {
  ::DialogBoxParamW(m_hInstance, MAKEINTRESOURCEW(IDD_ABOUTBOX), m_hWnd, AboutProc, 0);
}

void CMainFrame::OnHelpKeys() {
  std::string text;
  for (const KeysLine& line : KeysAndMouseLines(IsWin32Command)) {
    // One line per command: keys K and mouse M give "name:", a tab, then "K; M". Without keys, M
    // follows the tab directly, with no separator.
    text += line.command + ":\t" + line.keys;
    if (!line.mouse.empty()) text += (line.keys.empty() ? "" : "; ") + line.mouse;
    text += "\r\n";
  }
  ::MessageBoxW(m_hWnd, win32::Widen(text).c_str(), L"Keys and Mouse", MB_OK | MB_ICONINFORMATION);
}

}  // namespace vobix::win32ui
