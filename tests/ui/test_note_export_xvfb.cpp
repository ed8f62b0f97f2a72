// Copy under a real X server: another process reads the bitmap off the
// clipboard while the viewer's event loop runs. The test starts its own Xvfb.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap/vobix_bitmap.h"
#include "platform/message_sink.h"
#include "test_note_export_fixtures.h"
#include "ui/note_export.h"

namespace vobix {
namespace {

// Runs xclip to completion while this process keeps serving the clipboard.
QByteArray ReadClipboardElsewhere(const QStringList& arguments, bool* finished) {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), arguments);
  QElapsedTimer timer;
  timer.start();
  // Xclip gets the data from this process, which owns the clipboard, so events must be pumped
  // while it runs. A plain blocking wait would leave its request unanswered. The loop gives up
  // after 15 seconds.
  while (xclip.state() != QProcess::NotRunning && timer.elapsed() < 15000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  *finished = xclip.state() == QProcess::NotRunning && xclip.exitCode() == 0;
  // After a timeout the child is killed and waited for, so that it is not still running when the
  // QProcess goes out of scope.
  if (!*finished) {
    xclip.kill();
    xclip.waitForFinished(1000);
  }
  return xclip.readAllStandardOutput();
}

TEST(ClipboardUnderX, AnotherProcessReadsTheBmpBytes) {
  if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
    GTEST_SKIP() << "xclip is not installed";
  }
  auto database = testing_ui::MakeExportDatabase();
  // Both expected byte strings are taken now because Clear() below drops the notes they come from.
  const std::vector<std::uint8_t> expected =
      database->m_notes[testing_ui::kNoteDepth8]->FirstBitmap()->BmpFileBytes();
  std::vector<std::uint8_t> expectedPng;
  std::string error;
  ASSERT_TRUE(database->m_notes[testing_ui::kNoteDepth8]->FirstBitmap()->ExportFileBytes(
      ExportFormat::kPng, 1, &expectedPng, &error));
  QtClipboard clipboard;
  CollectingMessageSink messages;
  CopyCurrentNoteBitmap(testing_ui::NoteAt(*database, testing_ui::kNoteDepth8), clipboard, messages);
  ASSERT_TRUE(messages.messages().empty());
  // The clipboard holds its own copy: the notes may go away.
  database->Clear();

  bool finished = false;
  const QByteArray bmp = ReadClipboardElsewhere(
      {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
       QStringLiteral("image/bmp"), QStringLiteral("-o")},
      &finished);
  ASSERT_TRUE(finished);
  EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin(), bmp.end()), expected);

  // TARGETS asks the clipboard owner for the list of formats it offers, not for picture data.
  const QByteArray targets = ReadClipboardElsewhere(
      {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
       QStringLiteral("TARGETS"), QStringLiteral("-o")},
      &finished);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();

  const QByteArray png = ReadClipboardElsewhere(
      {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
       QStringLiteral("image/png"), QStringLiteral("-o")},
      &finished);
  ASSERT_TRUE(finished);
  // The escape ends at the P, which is not a hex digit, so this is byte 0x89 followed by PNG, the
  // start of the PNG signature.
  EXPECT_TRUE(png.startsWith("\x89PNG"));
  EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.end()), expectedPng);
}

}  // namespace
}  // namespace vobix

namespace {

// Starts a private X server and returns its display (":N"), or "" when there
// is no Xvfb. The test never touches the user's own display and clipboard.
std::string StartXvfb(pid_t* pid) {
  // The pipe carries the display number back: Xvfb writes it to the descriptor named by
  // -displayfd, followed by a newline.
  int fds[2];
  if (::pipe(fds) != 0) {
    return {};
  }
  *pid = ::fork();
  if (*pid == 0) {
    ::close(fds[0]);
    // If the write end already is descriptor 3 it must stay as it is, since closing it after the
    // copy would close the only one.
    if (fds[1] != 3) {
      ::dup2(fds[1], 3);
      ::close(fds[1]);
    }
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 2);
    }
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string number;
  pollfd pfd{fds[0], POLLIN, 0};
  // Reading ends at the newline, at end of file or after 10 seconds without a byte. End of file
  // also comes when Xvfb cannot be executed, because the parent has closed its own write end.
  // After a failed fork the loop is skipped.
  while (*pid > 0 && ::poll(&pfd, 1, 10000) > 0) {
    char c = 0;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') {
      break;
    }
    number += c;
  }
  ::close(fds[0]);
  // Reading "99" and a newline gives ":99".
  return number.empty() ? std::string() : ":" + number;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) {
    return RUN_ALL_TESTS();  // discovery needs no display
  }
  pid_t xvfb = -1;
  const std::string display = StartXvfb(&xvfb);
  if (display.empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    // The pid is still -1 if no child was made, and kill() with -1 would signal every process it
    // may reach.
    if (xvfb > 0) {
      ::kill(xvfb, SIGTERM);
      ::waitpid(xvfb, nullptr, 0);
    }
    return 1;
  }
  ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  int result = 1;
  {
    // The application reads DISPLAY when it is built, so the variables are set first. The inner
    // scope destroys it before its X server is stopped.
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  ::kill(xvfb, SIGTERM);
  ::waitpid(xvfb, nullptr, 0);
  return result;
}
