// Copy under a real X server: another process reads the bitmap off the
// clipboard while the viewer's event loop runs. Run under xvfb-run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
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
  while (xclip.state() != QProcess::NotRunning && timer.elapsed() < 15000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  *finished = xclip.state() == QProcess::NotRunning && xclip.exitCode() == 0;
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
  const std::vector<std::uint8_t> expected =
      database->m_notes[testing_ui::kNoteDepth8]->FirstBitmap()->BmpFileBytes();
  QtClipboard clipboard;
  CollectingMessageSink messages;
  CopyCurrentNoteBitmap(*database, testing_ui::kNoteDepth8, clipboard, messages);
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
  EXPECT_TRUE(png.startsWith("\x89PNG"));
}

}  // namespace
}  // namespace vobix

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "no X display: run under xvfb-run\n");
    return 77;
  }
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
