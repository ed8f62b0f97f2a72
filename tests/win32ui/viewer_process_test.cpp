// The real vobix-viewer.exe under Wine, started as a user starts it and
// driven from outside through its window and the system's own dialogs: the
// Save As dialog's question before a file is replaced, the window size kept
// when the session ends, DLLs planted beside the program never loaded, the
// window at 96, 144 and 192 dpi, and saving to long paths.

#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_ids.h"
#include "app/vobix_viewer_app.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_note.h"
#include "platform/files.h"
#include "platform/library_loader.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/profile_store.h"
#include "platform/registry.h"
#include "platform/system_services.h"
#include "platform/win32/text.h"
#include "tests/win32ui/window_test_support.h"
#include "tools/notedb_writer/notedb_writer.h"

#undef LoadLibrary
#undef GetProfileInt

namespace vobix {
namespace {

using win32::Narrow;
using win32::Widen;
namespace w = writer;
using test::Said;

// Generous: the machine may be busy with other builds and tests.
constexpr DWORD kWaitMs = 90'000;

// The settings key of the viewer below HKEY_CURRENT_USER.
constexpr wchar_t kSettingsKey[] = L"Software\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer\\Vobix! Viewer";

std::string TempFolder(const std::string& name) {
  std::wstring temp(MAX_PATH + 1, L'\0');
  temp.resize(::GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
  const std::string dir = Narrow(temp) + "vobix-" + name + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
                          std::to_string(::GetTickCount64());
  ::CreateDirectoryW(Widen(dir).c_str(), nullptr);
  return dir;
}

std::string WriteNotes(const std::string& path, int count) {
  w::NoteDb db;
  for (int i = 0; i < count; ++i) {
    db.record(w::Record(100 + i).body(w::Body().picture(w::TestPicture(160, 124, 4, 30 + i))));
  }
  EXPECT_TRUE(db.writeTo(path));
  return path;
}

std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (ReadRegularFile(path, 1u << 26, &bytes) != ReadFileResult::kOk) return std::nullopt;
  return bytes;
}

bool Exists(const std::string& path) {
  return ::GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file's size, asked by name; 0 for none.
std::uint64_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (::GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data) == FALSE) return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Polls until `done` holds or the deadline passes.
bool WaitFor(const std::function<bool()>& done, DWORD ms = kWaitMs) {
  const ULONGLONG end = ::GetTickCount64() + ms;
  for (;;) {
    if (done()) return true;
    if (::GetTickCount64() > end) return false;
    ::Sleep(50);
  }
}

// The .bmp bytes of note `index` of a note file, as Save As writes them.
std::vector<std::uint8_t> BmpOfNote(const std::string& noteFile, int index) {
  const std::unique_ptr<Registry> registry = MakeSystemRegistry();
  NullProfileStore profile;
  const std::unique_ptr<LibraryLoader> libraries = MakeSystemLibraryLoader();
  Said said;
  CVobixViewerApp app(AppPlatform{*registry, profile, *libraries, said});
  app.InitInstanceBeforeWindow(noteFile);
  const CVobixNote* note = app.NoteAt(index);
  if (note == nullptr || note->FirstBitmap() == nullptr) return {};
  return note->FirstBitmap()->BmpFileBytes();
}

// The top-level windows of a process, of a class, shown.
std::vector<HWND> WindowsOf(DWORD pid, const wchar_t* className) {
  struct Search {
    DWORD pid;
    const wchar_t* className;
    std::vector<HWND> found;
  } search{pid, className, {}};
  ::EnumWindows(
      [](HWND hwnd, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hwnd, &owner);
        wchar_t name[64] = {};
        ::GetClassNameW(hwnd, name, 64);
        if (owner == s->pid && std::wstring_view(name) == s->className && ::IsWindowVisible(hwnd)) {
          s->found.push_back(hwnd);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[1024] = {};
  ::SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 10'000, nullptr);
  return text;
}

// The viewer started in a folder of its own, with a note file named.
class ViewerProcess {
 public:
  ViewerProcess(const std::string& exe, const std::vector<std::string>& args, const std::string& folder) {
    std::wstring line = L"\"" + Widen(exe) + L"\"";
    for (const std::string& arg : args) line += L" \"" + Widen(arg) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    started_ = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, Widen(folder).c_str(),
                                &startup, &info_) != FALSE;
  }
  ~ViewerProcess() {
    if (!started_) return;
    if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      if (frame_ != nullptr) ::PostMessageW(frame_, WM_CLOSE, 0, 0);
      if (::WaitForSingleObject(info_.hProcess, 30'000) == WAIT_TIMEOUT) ::TerminateProcess(info_.hProcess, 99);
    }
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  // The main window, once shown; null when it did not come.
  HWND WaitForFrame() {
    if (!started_) return nullptr;
    WaitFor([&] {
      const std::vector<HWND> frames = WindowsOf(info_.dwProcessId, L"VobixViewerFrame");
      frame_ = frames.empty() ? nullptr : frames.front();
      return frame_ != nullptr || ::WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0;
    });
    // Shown, and then waiting for input: its message loop runs.
    if (frame_ != nullptr) ::WaitForInputIdle(info_.hProcess, kWaitMs);
    return frame_;
  }
  // A dialog box of the viewer's with the caption given, or owned by
  // `owner`; null when none came.
  HWND WaitForDialog(const wchar_t* caption, HWND owner = nullptr, DWORD ms = kWaitMs) const {
    HWND found = nullptr;
    WaitFor(
        [&] {
          for (HWND dialog : WindowsOf(info_.dwProcessId, L"#32770")) {
            if ((caption == nullptr || TextOf(dialog) == caption) &&
                (owner == nullptr || ::GetWindow(dialog, GW_OWNER) == owner)) {
              found = dialog;
              return true;
            }
          }
          return false;
        },
        ms);
    return found;
  }
  // Ends the viewer as the user does, and waits for it; its exit code.
  std::optional<DWORD> Close() {
    if (frame_ != nullptr) ::PostMessageW(frame_, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(info_.hProcess, kWaitMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }
  // The paths of the DLLs the viewer has loaded.
  std::vector<std::string> Modules() const {
    std::vector<HMODULE> modules(1024);
    DWORD needed = 0;
    std::vector<std::string> paths;
    if (::K32EnumProcessModules(info_.hProcess, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)),
                                &needed) == FALSE) {
      return paths;
    }
    modules.resize(std::min<std::size_t>(modules.size(), needed / sizeof(HMODULE)));
    for (HMODULE module : modules) {
      wchar_t path[MAX_PATH * 4] = {};
      if (::K32GetModuleFileNameExW(info_.hProcess, module, path, MAX_PATH * 4) > 0) paths.push_back(Narrow(path));
    }
    return paths;
  }
  // The viewer's boxes on show, their captions and texts: what a failure
  // message tells.
  [[nodiscard]] std::string Boxes() const {
    std::string said;
    for (HWND dialog : WindowsOf(info_.dwProcessId, L"#32770")) {
      said += "[" + Narrow(TextOf(dialog)) + ":";
      for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        ::GetClassNameW(child, name, 32);
        if (std::wstring_view(name) == L"Static") said += " " + Narrow(TextOf(child));
      }
      said += "]";
    }
    return said;
  }
  [[nodiscard]] bool started() const { return started_; }
  [[nodiscard]] HWND frame() const { return frame_; }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
  HWND frame_ = nullptr;
};

std::string ViewerExe() { return VOBIX_TEST_VIEWER; }

// Clicks a dialog's button as the user does.
void Click(HWND dialog, int id) {
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Types a file name into the common file dialog's name box.
bool TypeFileName(HWND dialog, const std::string& name) {
  HWND box = nullptr;
  // The name box: a combo box (cmb13) on some systems, an edit (edt1) on others.
  for (int id : {0x47C, 0x480}) {
    if ((box = ::GetDlgItem(dialog, id)) != nullptr && ::IsWindowVisible(box)) break;
    box = nullptr;
  }
  if (box == nullptr) return false;
  const std::wstring text = Widen(name);
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 10'000,
                               &result) != 0;
}

TEST(ViewerProcess, SaveAsAsksBeforeReplacingTheFileANameWithoutExtensionWrites) {
  const std::string dir = TempFolder("saveas");
  const std::string notes = WriteNotes(JoinPath(dir, "notes.dat"), 2);
  const std::string existing = JoinPath(dir, "note.bmp");
  const std::vector<std::uint8_t> old{'o', 'l', 'd'};
  ASSERT_TRUE(w::WriteFile(existing, old));
  ViewerProcess viewer(ViewerExe(), {notes}, dir);
  const HWND frame = viewer.WaitForFrame();
  ASSERT_NE(frame, nullptr);
  ::PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_FILE_SAVEBITMAP, 0), 0);
  const HWND dialog = viewer.WaitForDialog(L"Save As");
  ASSERT_NE(dialog, nullptr) << "the Save As dialog did not open";

  // "note" typed, with the Bitmaps filter: the question is asked about
  // note.bmp. No keeps the file as it was; the dialog stays.
  ASSERT_TRUE(TypeFileName(dialog, JoinPath(dir, "note")));
  Click(dialog, IDOK);
  HWND question = viewer.WaitForDialog(nullptr, dialog);
  ASSERT_NE(question, nullptr) << "no question before note.bmp was replaced " << viewer.Boxes();
  Click(question, IDNO);
  ASSERT_TRUE(WaitFor([&] { return ::IsWindow(question) == FALSE; }));
  EXPECT_EQ(ReadAll(existing), old);
  EXPECT_FALSE(Exists(JoinPath(dir, "note")));

  // Yes replaces it with the note's bitmap.
  ASSERT_TRUE(TypeFileName(dialog, JoinPath(dir, "note")));
  Click(dialog, IDOK);
  question = viewer.WaitForDialog(nullptr, dialog);
  ASSERT_NE(question, nullptr);
  Click(question, IDYES);
  ASSERT_TRUE(WaitFor([&] { return ::IsWindow(dialog) == FALSE; })) << viewer.Boxes();
  // Looked at by name only: a reader holding the file open would stand in
  // the way of the save's replacing it.
  ASSERT_TRUE(WaitFor([&] { return SizeOf(existing) > old.size(); })) << viewer.Boxes();
  EXPECT_EQ(ReadAll(existing), BmpOfNote(notes, 0));
  EXPECT_FALSE(Exists(JoinPath(dir, "note")));
  EXPECT_EQ(viewer.Close(), 0u);
}

// The window size settings as stored, or -1.
int StoredSetting(const wchar_t* entry) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (::RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, entry, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS) {
    return -1;
  }
  return static_cast<int>(value);
}

void ForgetSettings() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  ::RegDeleteValueW(key, L"StartupX");
  ::RegDeleteValueW(key, L"StartupY");
  ::RegCloseKey(key);
}

// A drag of the window's border to `width` x `height` (at 96 dpi).
void DragTo(HWND frame, int width, int height) {
  RECT rect;
  ::GetWindowRect(frame, &rect);
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  ::SendMessageTimeoutW(frame, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&rect), SMTO_NORMAL, 10'000,
                        nullptr);
  ::SetWindowPos(frame, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TEST(ViewerProcess, TheEndOfTheSessionKeepsTheSizeTheUserDraggedTo) {
  const std::string dir = TempFolder("session");
  const std::string notes = WriteNotes(JoinPath(dir, "notes.dat"), 1);
  ForgetSettings();
  ViewerProcess viewer(ViewerExe(), {notes}, dir);
  const HWND frame = viewer.WaitForFrame();
  ASSERT_NE(frame, nullptr);
  DragTo(frame, 500, 420);
  // Log-off: Windows asks, then ends the session; it may end the program
  // as soon as the answer is in.
  DWORD_PTR agreed = 0;
  ASSERT_NE(::SendMessageTimeoutW(frame, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 30'000, &agreed),
            0);
  EXPECT_NE(agreed, 0u) << "the viewer refused to let the session end";
  ASSERT_NE(::SendMessageTimeoutW(frame, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 30'000, nullptr),
            0);
  EXPECT_EQ(StoredSetting(L"StartupX"), 500) << viewer.Boxes();
  EXPECT_EQ(StoredSetting(L"StartupY"), 420);
  // Written once: what follows the end of the session is not stored.
  DragTo(frame, 600, 480);
  EXPECT_EQ(viewer.Close(), 0u);
  EXPECT_EQ(StoredSetting(L"StartupX"), 500);
  EXPECT_EQ(StoredSetting(L"StartupY"), 420);

  // A session that goes on (another program refused to end it) keeps the
  // write for the exit.
  ForgetSettings();
  ViewerProcess again(ViewerExe(), {notes}, dir);
  const HWND second = again.WaitForFrame();
  ASSERT_NE(second, nullptr);
  DragTo(second, 450, 400);
  ::SendMessageTimeoutW(second, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 30'000, &agreed);
  ::SendMessageTimeoutW(second, WM_ENDSESSION, FALSE, 0, SMTO_NORMAL, 30'000, nullptr);
  EXPECT_EQ(StoredSetting(L"StartupX"), -1);
  EXPECT_EQ(again.Close(), 0u);
  EXPECT_EQ(StoredSetting(L"StartupX"), 450);
  EXPECT_EQ(StoredSetting(L"StartupY"), 400);
  ForgetSettings();
}

// DLLs a system DLL of the viewer's loads by name, planted beside the
// program: the common dialogs, the print spooler, the shell and the window
// system's own helpers, and the system DLLs the viewer calls itself.
constexpr const char* kPlantedNames[] = {
    "compstui.dll", "shcore.dll",   "shlwapi.dll", "version.dll",  "zlib1.dll",    "sechost.dll",
    "imm32.dll",    "uxtheme.dll",  "usp10.dll",   "winspool.drv", "comctl32.dll", "comdlg32.dll",
    "shell32.dll",  "ole32.dll",    "oleaut32.dll", "combase.dll", "rpcrt4.dll",   "propsys.dll",
    "msimg32.dll",  "dwmapi.dll",   "cryptbase.dll", "profapi.dll", "userenv.dll", "netapi32.dll",
    "winmm.dll",    "wintrust.dll", "mpr.dll",     "msacm32.dll",  "ucrtbase.dll", "win32u.dll",
    "user32.dll",   "gdi32.dll",    "advapi32.dll", "actxprxy.dll", "secur32.dll", "crypt32.dll",
};

TEST(ViewerProcess, DllsPlantedBesideTheProgramAreNeverLoaded) {
  const std::string dir = TempFolder("planted");
  const std::string program = JoinPath(dir, "vobix-viewer.exe");
  ASSERT_NE(::CopyFileW(Widen(ViewerExe()).c_str(), Widen(program).c_str(), FALSE), FALSE);
  for (const char* name : kPlantedNames) {
    ASSERT_NE(::CopyFileW(Widen(std::string(VOBIX_TEST_PLANTED_DLL)).c_str(), Widen(JoinPath(dir, name)).c_str(),
                          FALSE),
              FALSE)
        << name;
  }
  const std::string notes = WriteNotes(JoinPath(dir, "notes.dat"), 2);
  ViewerProcess viewer(program, {notes}, dir);
  const HWND frame = viewer.WaitForFrame();
  ASSERT_NE(frame, nullptr) << "the viewer did not start beside the planted DLLs";

  // Save As: the dialog up, then cancelled.
  ::PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_FILE_SAVEBITMAP, 0), 0);
  const HWND save = viewer.WaitForDialog(L"Save As");
  ASSERT_NE(save, nullptr);
  Click(save, IDCANCEL);
  ASSERT_TRUE(WaitFor([&] { return ::IsWindow(save) == FALSE; }));
  // Print: the print dialog, or the system's word that there is no printer.
  ::PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT, 0), 0);
  const HWND print = viewer.WaitForDialog(nullptr, frame, 30'000);
  if (print != nullptr) {
    Click(print, IDCANCEL);
    Click(print, IDOK);
    ASSERT_TRUE(WaitFor([&] { return ::IsWindow(print) == FALSE; }));
  }
  // A second box (a print dialog after the word about printers) closes too.
  if (const HWND more = viewer.WaitForDialog(nullptr, frame, 3'000)) {
    Click(more, IDCANCEL);
    Click(more, IDOK);
    WaitFor([&] { return ::IsWindow(more) == FALSE; });
  }
  // About.
  ::PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_APP_ABOUT, 0), 0);
  const HWND about = viewer.WaitForDialog(L"About Vobix! Viewer");
  ASSERT_NE(about, nullptr);
  Click(about, IDOK);
  ASSERT_TRUE(WaitFor([&] { return ::IsWindow(about) == FALSE; }));

  // Nothing but the program itself was loaded from its folder.
  const std::vector<std::string> modules = viewer.Modules();
  EXPECT_GT(modules.size(), 3u);
  const auto same = [](const std::string& a, const std::string& b) {
    return ::CompareStringOrdinal(Widen(a).c_str(), -1, Widen(b).c_str(), -1, TRUE) == CSTR_EQUAL;
  };
  for (const std::string& module : modules) {
    EXPECT_FALSE(same(FolderOfFile(module), FolderOfFile(program)) && !same(module, program))
        << module << " was loaded from the program's folder";
  }
  EXPECT_EQ(viewer.Close(), 0u);
  for (const char* name : kPlantedNames) {
    EXPECT_FALSE(Exists(JoinPath(dir, name) + ".loaded")) << name << " was loaded from the program's folder";
  }
}

// The Win32 window's own tests, run again in a process of their own started
// at each DPI (the screen's DPI under Wine is the user's LogPixels setting,
// read when a program starts).
TEST(ViewerProcess, TheWindowFitsTheScreenAt96And144And192Dpi) {
  constexpr wchar_t kDesktop[] = L"Control Panel\\Desktop";
  DWORD before = 0;
  DWORD size = sizeof(before);
  const bool had = ::RegGetValueW(HKEY_CURRENT_USER, kDesktop, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &before,
                                  &size) == ERROR_SUCCESS;
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kDesktop, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (DWORD dpi : {96u, 144u, 192u}) {
    SCOPED_TRACE(dpi);
    ::RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    ::SetEnvironmentVariableW(L"VOBIX_TEST_EXPECT_DPI", std::to_wstring(dpi).c_str());
    std::wstring line = L"\"" + Widen(std::string(VOBIX_TEST_WIN32UI_TESTS)) + L"\" --gtest_filter=Win32WindowAtDpi.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_NE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info),
              FALSE);
    const DWORD waited = ::WaitForSingleObject(info.hProcess, 5 * kWaitMs);
    DWORD code = 99;
    if (waited == WAIT_TIMEOUT) ::TerminateProcess(info.hProcess, 98);
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    EXPECT_EQ(code, 0u) << "the window's tests failed at " << dpi << " dpi";
  }
  ::SetEnvironmentVariableW(L"VOBIX_TEST_EXPECT_DPI", nullptr);
  if (had) {
    ::RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&before), sizeof(before));
  } else {
    ::RegDeleteValueW(key, L"LogPixels");
  }
  ::RegCloseKey(key);
}

// vobix-export.exe writes to paths of 250 to 300 characters, new files and
// over files already there.
TEST(ViewerProcess, ExportWritesToLongPaths) {
  const std::string base = TempFolder("long");
  const std::string notes = WriteNotes(JoinPath(base, "notes.dat"), 1);
  const std::vector<std::uint8_t> expected = BmpOfNote(notes, 0);
  const std::string file = "Vobix!_1.bmp";
  for (std::size_t length : {250u, 259u, 260u, 280u, 300u}) {
    SCOPED_TRACE(length);
    const std::string folder = test::FolderForPathOfLength(base, length, file);
    const std::string target = JoinPath(folder, file);
    ASSERT_EQ(target.size(), length) << target;
    for (int round = 0; round < 2; ++round) {
      std::wstring line = L"\"" + Widen(std::string(VOBIX_TEST_EXPORT)) + L"\" --quiet \"" + Widen(notes) + L"\" \"" +
                          Widen(folder) + L"\"";
      STARTUPINFOW startup{};
      startup.cb = sizeof(startup);
      PROCESS_INFORMATION info{};
      ASSERT_NE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info),
                FALSE);
      ::WaitForSingleObject(info.hProcess, kWaitMs);
      DWORD code = 99;
      ::GetExitCodeProcess(info.hProcess, &code);
      ::CloseHandle(info.hThread);
      ::CloseHandle(info.hProcess);
      EXPECT_EQ(code, 0u) << "round " << round;
      std::vector<std::uint8_t> bytes;
      EXPECT_EQ(ReadRegularFile("\\\\?\\" + target, 1u << 20, &bytes), ReadFileResult::kOk);
      EXPECT_EQ(bytes, expected);
    }
    // Nothing left beside it.
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((L"\\\\?\\" + Widen(JoinPath(folder, "*"))).c_str(), &found);
    int files = 0;
    if (search != INVALID_HANDLE_VALUE) {
      do {
        files += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? 1 : 0;
      } while (::FindNextFileW(search, &found) != FALSE);
      ::FindClose(search);
    }
    EXPECT_EQ(files, 1);
  }
}

}  // namespace
}  // namespace vobix
