// vobix-viewer.exe: wires the Win32 platform, the application object and the
// Win32 window together, runs the message loop with the change watch in its
// idle time, and shuts down.

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_strings.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/setup_check.h"
#include "app/vobix_viewer_app.h"
#include "platform/environment.h"
#include "platform/message_sink.h"
#include "platform/profile_store.h"
#include "platform/paths.h"
#include "platform/system_services.h"
#include "platform/win32/message_box_sink.h"
#include "platform/win32/registry_profile_store.h"
#include "platform/win32/text.h"
#include "win32ui/main_frame.h"

namespace {

using vobix::win32::Narrow;
using vobix::win32::Widen;

constexpr const char* kProgram = "vobix-viewer";
// How often the loop looks at the note file while nothing else wakes it.
constexpr DWORD kLookMs = 500;
// Said when the main window cannot be made.
constexpr const char* kNoWindow = "Vobix! Viewer cannot create its window and has to close.";

std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 0; wide != nullptr && i < count; ++i) args.push_back(Narrow(wide[i]));
  if (wide != nullptr) ::LocalFree(wide);
  if (args.empty()) args.emplace_back(kProgram);
  return args;
}

void Say(const std::string& text, UINT icon) {
  ::MessageBoxW(nullptr, Widen(text).c_str(), Widen(vobix::kAppTitle).c_str(), MB_OK | icon);
}

// --check-setup: what the viewer finds in the registry (both views) and
// through InstAide.dll. Written to standard output when the viewer was
// started with its output redirected (a file, a pipe, a console), with
// Windows line ends; otherwise shown in a box.
int CheckSetup(const std::string& noteFile) {
  const std::unique_ptr<vobix::Registry> registry = vobix::MakeSystemRegistry();
  const std::unique_ptr<vobix::LibraryLoader> libraries = vobix::MakeSystemLibraryLoader();
  const std::vector<std::string> places;
  std::string report;
  const int status = vobix::CheckSetup(
      vobix::SetupCheckPlatform{*registry, places, false, *libraries, vobix::SetupCheckSystem::kWindowsRegistry},
      &report, noteFile);
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetFileType(out) != FILE_TYPE_UNKNOWN) {
    std::string text;
    for (const char c : report) {
      if (c == '\n') text += '\r';
      text += c;
    }
    DWORD written = 0;
    if (::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0) return status;
  }
  Say(report, status == 0 ? MB_ICONINFORMATION : MB_ICONWARNING);
  return status;
}

// The note file named on the command line, absolute; empty for none.
std::string NoteFileArgument(const vobix::CommandLine& line) {
  if (line.operands.empty()) return {};
  const std::wstring named = Widen(line.operands.front());
  const DWORD length = ::GetFullPathNameW(named.c_str(), 0, nullptr, nullptr);
  if (length == 0) return line.operands.front();
  std::wstring full(length, L'\0');
  const DWORD written = ::GetFullPathNameW(named.c_str(), length, full.data(), nullptr);
  full.resize(written);
  return Narrow(full);
}

// --help, --version, a wrong command line and --check-setup: their exit
// status, or nullopt to run the viewer.
std::optional<int> RunWithoutWindow(const vobix::CommandLine& line) {
  switch (line.action) {
    case vobix::CommandAction::kHelp:
      Say(vobix::UsageText(kProgram), MB_ICONINFORMATION);
      return 0;
    case vobix::CommandAction::kVersion:
      Say(vobix::VersionText(kProgram), MB_ICONINFORMATION);
      return 0;
    case vobix::CommandAction::kUsageError:
      Say(vobix::UsageErrorText(kProgram, line), MB_ICONWARNING);
      return vobix::kExitUsage;
    case vobix::CommandAction::kCheckSetup:
      return CheckSetup(NoteFileArgument(line));
    case vobix::CommandAction::kRun:
      break;
  }
  return std::nullopt;
}

// The message loop. Whenever the queue runs empty the change watch runs and
// the command states are brought up to date; the loop then waits for a
// message, the end of a settling change, or the next look at the file.
int RunLoop(vobix::CVobixViewerApp& app, vobix::win32ui::CMainFrame& frame) {
  for (;;) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
      if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
      if (frame.TranslateKeys(&msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    app.OnIdle(0);
    frame.UpdateCommandStates();
    DWORD wait = kLookMs;
    const int settle = app.MsUntilNextCheck();
    if (settle >= 0) wait = std::min<DWORD>(wait, static_cast<DWORD>(settle) + 1);
    ::MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

// The per-user settings, of which the window size is written once: when
// Windows ends the session, or else at exit.
class SessionProfileStore final : public vobix::ProfileStore {
 public:
  explicit SessionProfileStore(vobix::ProfileStore& store) : store_(store) {}
  int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) override {
    return store_.GetProfileInt(section, entry, defaultValue);
  }
  bool WriteProfileInt(std::string_view section, std::string_view entry, int value) override {
    if (sizeWritten_ && IsSize(section, entry)) return true;
    return store_.WriteProfileInt(section, entry, value);
  }
  // The window size written now, as at exit, and not again.
  void WriteSizeNow(const vobix::CVobixViewerApp& app, vobix::MessageSink& messages) {
    if (sizeWritten_) return;
    if (!store_.WriteProfileInt(vobix::kProfileSection, vobix::kEntryStartupX, app.WindowWidth())) {
      messages.Show(vobix::kFailedToWriteStartupX);
    }
    if (!store_.WriteProfileInt(vobix::kProfileSection, vobix::kEntryStartupY, app.WindowHeight())) {
      messages.Show(vobix::kFailedToWriteStartupY);
    }
    sizeWritten_ = true;
  }

 private:
  static bool IsSize(std::string_view section, std::string_view entry) {
    return section == vobix::kProfileSection && (entry == vobix::kEntryStartupX || entry == vobix::kEntryStartupY);
  }
  vobix::ProfileStore& store_;
  bool sizeWritten_ = false;
};

int RunViewer(HINSTANCE instance, const vobix::CommandLine& line) {
  vobix::Win32MessageBoxSink messages;
  const std::unique_ptr<vobix::Registry> registry = vobix::MakeSystemRegistry();
  vobix::RegistryProfileStore registryProfile;
  SessionProfileStore profile(registryProfile);
  const std::unique_ptr<vobix::LibraryLoader> libraries = vobix::MakeSystemLibraryLoader();
  vobix::CVobixViewerApp app(vobix::AppPlatform{*registry, profile, *libraries, messages});
  // Settings, discovery, users and the first load (or the file named); a
  // file that cannot be opened is said now, before any window exists.
  app.InitInstanceBeforeWindow(NoteFileArgument(line));
  if (const std::optional<std::string> settle = vobix::EnvironmentValue("VOBIX_SETTLE_MS")) {
    char* end = nullptr;
    const long ms = std::strtol(settle->c_str(), &end, 10);
    if (end != settle->c_str() && *end == '\0') app.SetSettleInterval(static_cast<int>(ms));
  }
  int loopExitCode = 0;
  {
    vobix::win32ui::CMainFrame frame(app, instance);
    app.SetMainWindow(&frame);
    frame.SetSessionEnd([&] { profile.WriteSizeNow(app, messages); });
    if (!frame.LoadFrame()) {
      // Without its window the viewer cannot go on.
      app.SetMainWindow(nullptr);
      Say(kNoWindow, MB_ICONERROR);
      return 1;
    }
    ::ShowWindow(frame.hwnd(), SW_SHOW);
    ::UpdateWindow(frame.hwnd());
    // At most one message, over the window.
    app.InitInstanceAfterWindow();
    loopExitCode = RunLoop(app, frame);
    app.SetMainWindow(nullptr);
  }
  // Notes and users freed, the size settings written.
  return app.ExitInstance(loopExitCode);
}

// Before anything else, ahead of the C runtime's start and every static
// initialiser (the stack guard's among them, which calls ADVAPI32): every
// DLL loaded from here on comes from the system's folder only, never from
// the program's folder or the working folder. A TLS callback of the program
// runs once its imports are bound, and it imports nothing but KERNEL32 and
// the C runtime: the other system DLLs are delay-loaded (the build's
// delay-import libraries), so they and what they load in turn are found in
// the system's folder too.
// (Looked up rather than imported: a Windows 7 without its update has none,
// and the program must start there all the same.)
void NTAPI SearchOnlyTheSystemForDlls(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_PROCESS_ATTACH) return;
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      kernel32 != nullptr ? reinterpret_cast<void*>(::GetProcAddress(kernel32, "SetDefaultDllDirectories")) : nullptr);
  if (setDefault != nullptr) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// DLLs that the system's own DLLs load later by name, on a first call into
// them, through the search path the process started with (which begins with
// the program's folder): loaded now from the system's folder, so that such a
// load finds them loaded already. Under Wine these are COM's, loaded once a
// window takes the keyboard, and the one of alpha-blended drawing.
void LoadLateDependenciesFromTheSystem() {
  for (const wchar_t* name : {L"rpcrt4.dll", L"combase.dll", L"ole32.dll", L"msimg32.dll"}) {
    ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
}

}  // namespace

// The callback in the TLS directory of the program (the C runtime's
// .CRT$XL* table, between its first and last entries).
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK vobix_search_only_the_system =
    SearchOnlyTheSystemForDlls;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  LoadLateDependenciesFromTheSystem();
  const std::vector<std::string> args = Arguments();
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const vobix::CommandLine line = vobix::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (const std::optional<int> status = RunWithoutWindow(line)) return *status;
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_COOL_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  return RunViewer(instance, line);
}
