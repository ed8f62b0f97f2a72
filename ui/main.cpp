// vobix-viewer: wires the platform, the application object and the main
// window together, runs the event loop, and shuts down.

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <system_error>

#include "app/command_line.h"
#include "app/setup_check.h"
#include "app/vobix_viewer_app.h"
#include "platform/files.h"
#include "platform/qt/qsettings_profile_store.h"
#include "platform/posix/slow_files.h"
#include "platform/system_services.h"
#include "ui/commands.h"
#include "ui/icons.h"
#include "ui/idle_driver.h"
#include "ui/main_frame.h"
#include "ui/message_box_sink.h"
#include "ui/start_up_guard.h"

namespace {

constexpr const char* kProgram = "vobix-viewer";

vobix::DisplayEnvironment DisplayVariables() {
  return vobix::DisplayEnvironment{qEnvironmentVariable("QT_QPA_PLATFORM").toStdString(),
                                   qEnvironmentVariable("DISPLAY").toStdString(),
                                   qEnvironmentVariable("WAYLAND_DISPLAY").toStdString()};
}

// The note file named on the command line, made absolute so that it stays
// the same file whatever the working directory; empty for none.
std::string NoteFileArgument(const vobix::CommandLine& line) {
  if (line.operands.empty()) return {};
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(line.operands.front(), ec);
  return ec ? line.operands.front() : absolute.string();
}

// VOBIX_SETTLE_MS, when set to a number, wins over the setting.
void ApplySettleOverride(vobix::CVobixViewerApp& app) {
  const QByteArray value = qgetenv("VOBIX_SETTLE_MS");
  if (value.isEmpty()) return;
  bool ok = false;
  const int ms = value.toInt(&ok);
  if (ok) app.SetSettleInterval(ms);
}

// --check-setup: the viewer's own discovery, users and loads over the same
// settings file, library and users file, described on standard output; with
// a note file, that file as the viewer would show it.
int CheckSetup(const std::string& noteFile) {
  const std::vector<std::string> candidates = vobix::SettingsPlaces();
  const std::unique_ptr<vobix::Registry> registry = vobix::MakeSystemRegistry();
  const std::unique_ptr<vobix::LibraryLoader> libraries = vobix::MakeSystemLibraryLoader();
  const bool named = !qEnvironmentVariableIsEmpty("VOBIX_REGISTRY_FILE");
  std::string report;
  const int status =
      vobix::CheckSetup(vobix::SetupCheckPlatform{*registry, candidates, named, *libraries}, &report, noteFile);
  std::fputs(report.c_str(), stdout);
  return std::fflush(stdout) == 0 ? status : 1;
}

// --help, --version, a wrong command line and --check-setup, which need no
// display: their exit status, or nullopt to run the viewer.
std::optional<int> RunWithoutWindow(const vobix::CommandLine& line) {
  switch (line.action) {
    case vobix::CommandAction::kHelp:
      std::fputs(vobix::UsageText(kProgram).c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case vobix::CommandAction::kVersion:
      std::fputs(vobix::VersionText(kProgram).c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case vobix::CommandAction::kUsageError:
      std::fputs(vobix::UsageErrorText(kProgram, line).c_str(), stderr);
      return vobix::kExitUsage;
    case vobix::CommandAction::kCheckSetup:
      return CheckSetup(NoteFileArgument(line));
    case vobix::CommandAction::kRun:
      break;
  }
  return std::nullopt;
}

// What of the first load is left for the window to read.
enum class ReadOnceUp { kNothing, kNamedFile, kSyncedFile };

// The main window over the started application object, the idle driver and
// the event loop; returns the loop's exit code.
int RunMainWindow(vobix::CVobixViewerApp& app, vobix::MessageBoxSink& messages, ReadOnceUp read) {
  vobix::CMainFrame frame(app);
  app.SetMainWindow(&frame);
  frame.LoadFrame();
  // In the middle of the screen, where a window manager that places
  // windows itself may still move it; without one it would sit in the
  // corner, and the message boxes centred over it half off the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect placed(QPoint(), frame.size());
    placed.moveCenter(screen->availableGeometry().center());
    frame.move(placed.topLeft());
  }
  frame.show();
  // Without a window manager nothing else gives the window the focus.
  frame.activateWindow();
  frame.raise();
  messages.SetParent(&frame);
  vobix::IdleDriver idle(app, &frame);
  // A named or synced file that opened is read now, off the window's thread,
  // with the window up and answering.
  if (read == ReadOnceUp::kNamedFile) frame.LoadNamedFileInBackground();
  if (read == ReadOnceUp::kSyncedFile) frame.LoadSyncedFileInBackground();
  // At most one message, over the window.
  app.InitInstanceAfterWindow();
  const int loopExitCode = QApplication::exec();
  messages.SetParent(nullptr);
  app.SetMainWindow(nullptr);
  return loopExitCode;
}

// The viewer over the QApplication made: the application object, the main
// window and the event loop; returns the exit status.
int RunViewer(const vobix::CommandLine& line) {
  QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
  QCoreApplication::setApplicationName(QString::fromUtf8(vobix::kAppTitle));
  QGuiApplication::setDesktopFileName(QStringLiteral("vobix-viewer"));
  QApplication::setWindowIcon(vobix::AppIcon());

  vobix::MessageBoxSink messages;
  const std::unique_ptr<vobix::Registry> registry = vobix::MakeSystemRegistry();
  vobix::QSettingsProfileStore profile;
  const std::unique_ptr<vobix::LibraryLoader> libraries = vobix::MakeSystemLibraryLoader();
  vobix::CVobixViewerApp app(vobix::AppPlatform{*registry, profile, *libraries, messages});

  // Settings, discovery, users and the first load (or the load of the file
  // named on the command line); a file that cannot be opened is reported now,
  // before any window exists.
  const std::string noteFile = NoteFileArgument(line);
  // A named file is opened now, so that one that does not open is said before
  // any window exists. One that opens on a network share or a FUSE mount,
  // where reading may take long, is read once the window is up; one on a
  // local disk is read now, as fast as ever.
  const bool readLater = !noteFile.empty() && vobix::ProbeFile(noteFile).kind == vobix::FileKind::kRegular &&
                         vobix::ReadsMayBeSlow(noteFile);
  // Without a named file, the current user's note file likewise.
  ReadOnceUp read = ReadOnceUp::kNothing;
  if (readLater) {
    app.InitInstanceNamedFileUnread(noteFile);
    read = ReadOnceUp::kNamedFile;
  } else if (noteFile.empty()) {
    if (app.InitInstanceSyncedUnread([](const std::string& path) { return vobix::ReadsMayBeSlow(path); })) {
      read = ReadOnceUp::kSyncedFile;
    }
  } else {
    app.InitInstanceBeforeWindow(noteFile);
  }
  ApplySettleOverride(app);
  const int loopExitCode = RunMainWindow(app, messages, read);
  // Notes and users freed, the size settings written.
  return app.ExitInstance(loopExitCode);
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is read once before Qt sees it, passing over Qt's own
  // options, so that --help, --version, --check-setup and a wrong option
  // work without a display.
  const vobix::CommandLine early = vobix::ParseCommandLine(argc, argv);
  if (const std::optional<int> status = RunWithoutWindow(early)) return *status;

  const vobix::DisplayEnvironment displays = DisplayVariables();
  if (!vobix::DisplayNamed(early, displays)) {
    std::fputs("vobix-viewer: no display to show the window on (neither DISPLAY nor "
               "WAYLAND_DISPLAY is set).\n",
               stderr);
    return 1;
  }
  // Qt takes its options out of argv; what it leaves is the viewer's.
  std::optional<QApplication> qtApp;
  {
    // A platform plugin that is not installed is said as such, with the
    // package that brings it; otherwise the display could not be reached.
    const vobix::StartUpGuard guard(
        vobix::StartUpGuard::FailureText([&early, &displays](const std::vector<std::string>& missing) {
          for (const std::string& plugin : missing) {
            if (plugin.starts_with("wayland")) {
              return vobix::MissingPlatformPluginText(kProgram, plugin, early, displays);
            }
          }
          if (!missing.empty()) return vobix::MissingPlatformPluginText(kProgram, missing.back(), early, displays);
          return vobix::UnreachableDisplayText(kProgram, early, displays);
        }));
    qtApp.emplace(argc, argv);
  }
  const vobix::CommandLine line = vobix::ParseCommandLine(argc, argv);
  if (const std::optional<int> status = RunWithoutWindow(line)) return *status;
  return RunViewer(line);
}
