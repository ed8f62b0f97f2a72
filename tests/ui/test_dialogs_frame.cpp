// The main frame's Save As, Copy, Print, Help and About commands reach their
// dialogs and the clipboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>
#include <QPrintDialog>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "bitmap/vobix_bitmap.h"
#include "tests/ui/frame_fixture.h"
#include "ui/about_dlg.h"
#include "ui/help_dlg.h"
#include "ui/resource.h"

namespace vobix {
namespace {

using testing::FrameWorld;

// Starts the frame on one user whose notes are: a note with a 160 x 124
// picture, then a note with only a line.
void StartWithPictureNotes(FrameWorld& w) {
  w.Start({{"Zoe", FrameWorld::Ids(1)}}, "Zoe");
  writer::NoteDb db;
  db.record(writer::Record(7).body(writer::Body().picture(writer::TestPicture(160, 124, 4, 5))));
  db.record(writer::Record(8).body(writer::Body().line(1, 1, 9, 9)));
  ASSERT_TRUE(testing::AppWorld::writeDb(w.world.noteFile("Zoe"), db, testing::AppWorld::kT0 + 10));
  w.world.app.ReloadNotes();
  w.world.app.SelectNote(0);
  ASSERT_EQ(w.world.app.NoteCount(), 2);
}

TEST(FrameCommands, CtrlCPutsTheCurrentBitmapOnTheClipboard) {
  FrameWorld w;
  StartWithPictureNotes(w);
  ASSERT_TRUE(w.ok);
  QApplication::clipboard()->setText(QStringLiteral("before"));
  QTest::keyClick(w.frame.get(), Qt::Key_C, Qt::ControlModifier);
  const QByteArray bmp = QApplication::clipboard()->mimeData()->data(QStringLiteral("image/bmp"));
  const std::vector<std::uint8_t> expected =
      CVobixViewerAppTestAccess::Database(w.world.app).m_notes[0]->FirstBitmap()->BmpFileBytes();
  EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin(), bmp.end()), expected);

  // A note without a bitmap leaves the clipboard as it was.
  w.world.app.SelectNote(1);
  QTest::keyClick(w.frame.get(), Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->mimeData()->data(QStringLiteral("image/bmp")), bmp);
  EXPECT_TRUE(w.world.messages.messages().empty());
}

// Sends a command to the frame and reports the class of the modal window it
// opens, which is then closed. A watchdog closes anything left over.
std::string ModalOpenedBy(CMainFrame& frame, int command) {
  std::string seen = "none";
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    // The save dialog is a QFileDialog of our own making.
    seen = qobject_cast<QFileDialog*>(modal) != nullptr ? "QFileDialog"
                                                         : modal->metaObject()->className();
    if (modal->parentWidget() != &frame) seen += " (not owned by the frame)";
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    while (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      else modal->close();
      QApplication::processEvents();
    }
  });
  watchdog.start(20000);
  frame.OnCommand(command);
  return seen;
}

TEST(FrameCommands, MenuCommandsOpenTheirDialogs) {
  FrameWorld w;
  StartWithPictureNotes(w);
  ASSERT_TRUE(w.ok);
  struct Case {
    int command;
    const char* dialogClass;
  } const cases[] = {
      {ID_HELP_VIEWER, "vobix::CHelpDlg"},
      {ID_APP_ABOUT, "vobix::CAboutDlg"},
      {ID_FILE_PRINT, "QPrintDialog"},
      {ID_FILE_SAVEBITMAP, "QFileDialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(ModalOpenedBy(*w.frame, c.command), c.dialogClass);
  }
  // Save As on a note without a bitmap opens nothing.
  w.world.app.SelectNote(1);
  EXPECT_EQ(ModalOpenedBy(*w.frame, ID_FILE_SAVEBITMAP), "none");
  EXPECT_TRUE(w.world.messages.messages().empty());
}

}  // namespace
}  // namespace vobix
