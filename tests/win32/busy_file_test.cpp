// The note file and another Windows process at it, under Wine: a program
// that holds the file without sharing, as a HotSync does while it writes
// it, and one that opens it to write every few milliseconds. The viewer
// (the application object and its window over the Win32 platform) must
// take a held file as busy, never as changed, and must never refuse the
// writer while it looks at the file or for the users; a load waits a
// little for a held file and then says that it is in use.

#include "platform/library_loader.h"
#include "platform/profile_store.h"
#include "platform/registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/vobix_viewer_app.h"
#include "notedb/vobix_database.h"
#include "platform/files.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/system_services.h"
#include "platform/win32/text.h"
#include "tests/win32ui/window_test_support.h"
#include "tools/notedb_writer/notedb_writer.h"
#include "win32ui/main_frame.h"

#undef LoadLibrary
#undef GetProfileInt

namespace vobix::win32ui {
namespace {

using win32::Narrow;
using win32::Widen;
namespace w = writer;
using test::MapRegistry;
using test::Said;

std::string TempFolder() {
  std::wstring temp(MAX_PATH + 1, L'\0');
  temp.resize(::GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
  const std::string dir = Narrow(temp) + "vobix-busy-" + std::to_string(::GetCurrentProcessId()) + "-" +
                          std::to_string(::GetTickCount64()) + "-Zo\xC3\xAB";
  ::CreateDirectoryW(Widen(dir).c_str(), nullptr);
  return dir;
}

// Notes with these record ids, each a picture of its own.
void WriteNotes(const std::string& path, const std::vector<int>& ids) {
  w::NoteDb db;
  for (const int id : ids) {
    db.record(w::Record(id).body(w::Body().picture(w::TestPicture(160, 124, 4, static_cast<unsigned>(id)))));
  }
  ASSERT_TRUE(db.writeTo(path));
}

bool Exists(const std::string& path) { return ::GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// The other program (file_holder.cpp), started and waited for.
class Other {
 public:
  // Starts it and waits until it says it is at the file.
  Other(const std::string& mode, const std::string& file, int ms, const std::string& contents = {}) {
    ready_ = file + ".ready-" + std::to_string(++count_);
    std::wstring line = L"\"" + Widen(VOBIX_TEST_FILE_HOLDER) + L"\" " + Widen(mode) + L" \"" + Widen(file) + L"\" " +
                        std::to_wstring(ms) + L" \"" + Widen(ready_) + L"\"";
    if (!contents.empty()) line += L" \"" + Widen(contents) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) == 0) {
      ADD_FAILURE() << "cannot start " << VOBIX_TEST_FILE_HOLDER;
      return;
    }
    ::CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    const ULONGLONG deadline = ::GetTickCount64() + 60000;
    while (!Exists(ready_) && Running() && ::GetTickCount64() < deadline) ::Sleep(2);
    EXPECT_TRUE(Exists(ready_)) << "the other program never got to the file";
  }
  Other(const Other&) = delete;
  Other& operator=(const Other&) = delete;
  ~Other() {
    if (process_ != nullptr) {
      if (Running()) ::TerminateProcess(process_, 99);
      ::CloseHandle(process_);
    }
  }
  [[nodiscard]] bool Running() const {
    return process_ != nullptr && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
  }
  // Its exit status, once it has ended (-1 when it did not end in time).
  int Wait() {
    if (process_ == nullptr || ::WaitForSingleObject(process_, 120000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    return static_cast<int>(code);
  }

 private:
  static inline int count_ = 0;
  HANDLE process_ = nullptr;
  std::string ready_;
};

// The application object and its window over the Win32 platform, run as the
// viewer's message loop runs them: the change watch and the idle update each
// time the queue runs empty.
struct Viewer {
  MapRegistry registry;
  NullProfileStore profile;
  std::unique_ptr<LibraryLoader> libraries = MakeSystemLibraryLoader();
  Said said;
  CVobixViewerApp app{AppPlatform{registry, profile, *libraries, said}};
  std::unique_ptr<CMainFrame> frame;

  void Start(const std::string& noteFile) {
    app.InitInstanceBeforeWindow(noteFile);
    app.SetSettleInterval(150);
    frame = std::make_unique<CMainFrame>(app, ::GetModuleHandleW(nullptr));
    app.SetMainWindow(frame.get());
    ASSERT_TRUE(frame->LoadFrame());
    ::ShowWindow(frame->hwnd(), SW_SHOW);
    ::UpdateWindow(frame->hwnd());
    Idle();
  }
  ~Viewer() {
    app.SetMainWindow(nullptr);
    frame.reset();
    Pump();
  }
  static void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  void Idle() {
    Pump();
    app.OnIdle(0);
    app.OnIdle(1);
    if (frame) frame->UpdateCommandStates();
    Pump();
  }
  // Idle calls for `ms` milliseconds, or until done() holds.
  template <typename Done>
  bool IdleUntil(int ms, Done done) {
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(ms);
    while (::GetTickCount64() < deadline) {
      Idle();
      if (done()) return true;
      ::Sleep(10);
    }
    return false;
  }
  [[nodiscard]] std::wstring Pane() const { return frame->NotePaneText(); }
};

// What the view shows, as a checksum of its client area on the screen.
std::vector<std::uint32_t> Capture(HWND view) {
  RECT client;
  ::GetClientRect(view, &client);
  ::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = client.right;
  info.bmiHeader.biHeight = -client.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HDC screen = ::GetDC(view);
  const HDC memory = ::CreateCompatibleDC(screen);
  const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(client.right) * client.bottom);
  std::memcpy(pixels.data(), bits, pixels.size() * 4);
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(view, screen);
  return pixels;
}

bool PaneSaysBusy(const std::wstring& pane) { return pane.find(L"busy") != std::wstring::npos; }

// Note 3 of five (record ids 100 to 104) on show.
void ShowNoteThree(Viewer& v, const std::string& file) {
  WriteNotes(file, {100, 101, 102, 103, 104});
  v.Start(file);
  v.app.SelectNote(2);
  v.frame->RepaintNow();
  v.Idle();
  ASSERT_EQ(v.app.CurrentRecordId(), 102);
  ASSERT_EQ(v.Pane(), L" Note 3 Of 5 ");
}

TEST(BusyNoteFile, HeldUnchangedForThreeSecondsNothingChangesAndNothingIsSaid) {
  const std::string dir = TempFolder();
  const std::string file = JoinPath(dir, "VobixDB.pdb");
  Viewer v;
  ShowNoteThree(v, file);
  const std::vector<std::uint32_t> before = Capture(v.frame->view());
  {
    Other holder("hold", file, 3000);
    v.IdleUntil(60000, [&] { return !holder.Running(); });
    EXPECT_EQ(holder.Wait(), 0);
  }
  // A while after it is let go, as well.
  v.IdleUntil(1000, [] { return false; });
  EXPECT_TRUE(v.said.messages.empty()) << v.said.messages.front();
  EXPECT_EQ(v.app.CurrentNoteIndex(), 2);
  EXPECT_EQ(v.app.CurrentRecordId(), 102);
  EXPECT_EQ(v.app.NoteCount(), 5);
  EXPECT_EQ(v.Pane(), L" Note 3 Of 5 ");
  v.frame->RepaintNow();
  EXPECT_EQ(Capture(v.frame->view()), before);
}

TEST(BusyNoteFile, RewrittenWhileHeldTheSameNoteIsOnShowOnceItIsLetGo) {
  const std::string dir = TempFolder();
  const std::string file = JoinPath(dir, "VobixDB.pdb");
  // A note added before note 3.
  const std::string rewritten = JoinPath(dir, "rewritten.pdb");
  WriteNotes(rewritten, {100, 101, 999, 102, 103, 104});
  struct Case {
    int holdMs;
    bool busyShown;  // held long enough for the window to say so
  } const cases[] = {{3000, false}, {3000 + CVobixViewerApp::kBusyShownMs + 1500, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holdMs);
    Viewer v;
    ShowNoteThree(v, file);
    bool paneSaidBusy = false;
    {
      Other holder("hold", file, c.holdMs, rewritten);
      // While it is held: the notes on show stay, and so does the note. (It
      // is let go a moment before its program ends: the last 500 ms of the
      // hold are not looked at.)
      const ULONGLONG surelyHeldUntil = ::GetTickCount64() + static_cast<ULONGLONG>(c.holdMs) - 500;
      v.IdleUntil(60000, [&] {
        if (::GetTickCount64() < surelyHeldUntil) {
          paneSaidBusy = paneSaidBusy || PaneSaysBusy(v.Pane());
          EXPECT_EQ(v.app.NoteCount(), 5);
          EXPECT_EQ(v.app.CurrentNoteIndex(), 2);
        }
        return !holder.Running();
      });
      EXPECT_EQ(holder.Wait(), 0);
    }
    // Held long after the change was seen, the window says so; for a short
    // hold it may or may not, depending on how soon the change was seen.
    if (c.busyShown) {
      EXPECT_TRUE(paneSaidBusy);
    }
    // Let go: the rewritten file is loaded once it has settled, with the
    // same note on show, one place further on.
    EXPECT_TRUE(v.IdleUntil(30000, [&] { return v.app.NoteCount() == 6; }));
    EXPECT_EQ(v.app.CurrentNoteIndex(), 3);
    EXPECT_EQ(v.app.CurrentRecordId(), 102);
    EXPECT_EQ(v.Pane(), L" Note 4 Of 6 ");
    EXPECT_TRUE(v.said.messages.empty()) << v.said.messages.front();
  }
}

TEST(BusyNoteFile, AWriterIsNeverRefusedWhileTheViewerWatchesOrLooksForUsers) {
  const std::string dir = TempFolder();
  // Ann has no note file yet and is the last synced user, so no note file is
  // known and every idle call looks for the users; Bob's note file is the
  // one the writer opens, and the one the watching viewer shows.
  for (const char* name : {"Ann", "Bob"}) {
    ::CreateDirectoryW(Widen(JoinPath(dir, name)).c_str(), nullptr);
    ::CreateDirectoryW(Widen(JoinPath(JoinPath(dir, name), "Vobix")).c_str(), nullptr);
  }
  const std::string file = JoinPath(dir, "Bob\\Vobix\\VobixDB.pdb");
  WriteNotes(file, {100, 101, 102});
  const std::string users = JoinPath(dir, "InstAide.users");
  ASSERT_TRUE(w::WriteFile(users, w::ToBytes("Ann\t" + JoinPath(dir, "Ann") + "\nBob\t" + JoinPath(dir, "Bob") + "\n")));
  ::SetEnvironmentVariableW(L"VOBIX_INSTAIDE_USERS", Widen(users).c_str());
  std::string home = VOBIX_TEST_INSTAIDE;
  home.resize(home.size() - std::string_view("InstAide.dll").size());

  Viewer watching;
  watching.Start(file);
  ASSERT_EQ(watching.app.NoteCount(), 3);
  Viewer looking;
  looking.registry.keys["SOFTWARE\\Tarnwick\\Vobix!"] = {{"LastSyncPath", JoinPath(dir, "Ann\\Vobix\\VobixDB.pdb")},
                                                         {"VobixDirectory", "Vobix"},
                                                         {"VobixFile", "VobixDB.pdb"}};
  looking.registry.keys["SOFTWARE\\Tarnwick\\Vobix! Viewer"] = {{"VobixViewerHomePath", home}};
  looking.Start("");
  ASSERT_TRUE(looking.app.IsFound());
  ASSERT_TRUE(looking.app.GetCurrentFile().empty());
  ASSERT_FALSE(looking.app.Users().empty());

  int idleCalls = 0;
  {
    Other writer("hammer", file, 10000);
    watching.IdleUntil(60000, [&] {
      looking.Idle();
      ++idleCalls;
      return !writer.Running();
    });
    EXPECT_EQ(writer.Wait(), 0) << "opens refused while the viewer looked at the file";
  }
  ::SetEnvironmentVariableW(L"VOBIX_INSTAIDE_USERS", nullptr);
  EXPECT_GT(idleCalls, 100);
  EXPECT_TRUE(looking.app.GetCurrentFile().empty());
  EXPECT_EQ(watching.app.NoteCount(), 3);
  EXPECT_TRUE(watching.said.messages.empty()) << watching.said.messages.front();
  EXPECT_TRUE(looking.said.messages.empty()) << looking.said.messages.front();
}

// vobix-export.exe on the file: its exit status, and its standard error in
// *err.
int RunExport(const std::string& noteFile, const std::string& outFolder, std::string* err) {
  const std::string errFile = outFolder + ".err";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE errHandle = ::CreateFileW(Widen(errFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::wstring line = L"\"" + Widen(VOBIX_TEST_EXPORT) + L"\" \"" + Widen(noteFile) + L"\" \"" + Widen(outFolder) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = errHandle;
  si.hStdError = errHandle;
  PROCESS_INFORMATION pi{};
  const bool started =
      ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi) != 0;
  ::CloseHandle(errHandle);
  if (!started) return -1;
  ::WaitForSingleObject(pi.hProcess, 120000);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  std::vector<std::uint8_t> bytes;
  ReadRegularFile(errFile, 1 << 20, &bytes);
  err->assign(bytes.begin(), bytes.end());
  return static_cast<int>(code);
}

TEST(BusyNoteFile, ALoadWaitsAWhileForAHeldFileThenSaysItIsInUse) {
  const std::string dir = TempFolder();
  const std::string file = JoinPath(dir, "VobixDB.pdb");
  WriteNotes(file, {100, 101, 102});
  const int held = CVobixDatabase::kBusyWaitMs + 4000;
  {
    // Let go within the wait: the load, and the export, go through.
    SCOPED_TRACE("let go at once");
    {
      Other holder("hold", file, 400);
      CVobixDatabase db;
      const LoadResult loaded = db.Load(file);
      EXPECT_TRUE(loaded.added) << loaded.Reason();
      EXPECT_EQ(db.m_notes.size(), 3u);
      EXPECT_EQ(holder.Wait(), 0);
    }
    {
      Other holder("hold", file, 400);
      std::string err;
      EXPECT_EQ(RunExport(file, JoinPath(dir, "out1"), &err), 0) << err;
      EXPECT_TRUE(Exists(JoinPath(dir, "out1")));
      EXPECT_EQ(holder.Wait(), 0);
    }
  }
  {
    // Held past the wait: busy, said as a file in use; the export ends as
    // for a file that does not open (status 2) and writes nothing.
    SCOPED_TRACE("held past the wait");
    {
      Other holder("hold", file, held);
      CVobixDatabase db;
      const LoadResult loaded = db.Load(file);
      EXPECT_EQ(loaded.failure, LoadResult::Failure::kBusy);
      EXPECT_EQ(loaded.error, EBUSY);
      EXPECT_NE(loaded.Reason().find("in use"), std::string::npos) << loaded.Reason();
      EXPECT_TRUE(db.m_notes.empty());
      // The watch does not wait at all.
      const ULONGLONG start = ::GetTickCount64();
      EXPECT_EQ(db.Load(file, CVobixDatabase::FileBytes::kRead, CVobixDatabase::kWindowBytes, 0).failure,
                LoadResult::Failure::kBusy);
      EXPECT_LT(::GetTickCount64() - start, static_cast<ULONGLONG>(CVobixDatabase::kBusyWaitMs));
      EXPECT_TRUE(holder.Running());
      EXPECT_EQ(holder.Wait(), 0);
    }
    {
      Other holder("hold", file, held);
      std::string err;
      EXPECT_EQ(RunExport(file, JoinPath(dir, "out2"), &err), 2) << err;
      EXPECT_NE(err.find("in use"), std::string::npos) << err;
      EXPECT_FALSE(Exists(JoinPath(dir, "out2")));
      EXPECT_EQ(holder.Wait(), 0);
    }
  }
  // A look at a held file sees it as the regular file it is, and the time
  // by name does not open it either.
  Other holder("hold", file, 3000);
  const FileProbe probe = ProbeFile(file);
  EXPECT_EQ(probe.kind, FileKind::kRegular);
  EXPECT_GT(probe.size, 0u);
  EXPECT_NE(probe.inode, 0u);
  EXPECT_TRUE(IsRegularFile(file));
  FILETIME ft;
  EXPECT_TRUE(GetFileLastWriteTime(file, &ft));
  EXPECT_EQ(ft, probe.lastWrite);
  EXPECT_EQ(holder.Wait(), 0);
}

}  // namespace
}  // namespace vobix::win32ui
