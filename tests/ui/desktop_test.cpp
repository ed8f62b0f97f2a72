// What desktop users expect of the frame: the keys beside the accelerators,
// the mouse wheel, the key hints in the menus, and a note file dropped on the
// window or named at startup.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>

#include <sys/stat.h>
#include <sys/vfs.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "notedb/load_status.h"
#include "tests/ui/frame_fixture.h"
#include "platform/posix/slow_files.h"
#include "ui/background_load.h"
#include "ui/commands.h"
#include "ui/keys_dlg.h"
#include "ui/note_view.h"
#include "ui/resource.h"

namespace vobix {
namespace {

namespace fs = std::filesystem;
using testing::AppWorld;
using testing::FrameWorld;

// Sends a wheel turn to the middle of the view. The delta is an angle, where 120 is one notch and
// a negative value turns downwards.
void Wheel(CMainFrame& frame, int delta) {
  QWidget* view = frame.view();
  const QPointF at(view->width() / 2.0, view->height() / 2.0);
  QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &event);
}

// Keys and wheel have to move through the same note index, stop at both ends, and say nothing to
// the user while doing so.
TEST(DesktopKeys, SpaceBackspaceAndTheWheelStepThroughTheNotes) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(5)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CVobixViewerApp& app = w.world.app;
  // The steps run in order on one frame, so each expected index builds on those before it. Half a
  // notch moves nothing until a second -60 completes it, which takes index 1 to 2. Three notches
  // from 2 would reach 5 and stop at 4, the last of five notes.
  struct Step {
    const char* what;
    Qt::Key key;  // Key_unknown: a wheel turn of `wheel`
    int wheel;
    int expected;
  } const steps[] = {
      {"space", Qt::Key_Space, 0, 1},          {"space", Qt::Key_Space, 0, 2},
      {"backspace", Qt::Key_Backspace, 0, 1},  {"notch down", Qt::Key_unknown, -120, 2},
      {"notch up", Qt::Key_unknown, 120, 1},   {"half a notch", Qt::Key_unknown, -60, 1},
      {"the other half", Qt::Key_unknown, -60, 2},
      {"back the other way drops the rest", Qt::Key_unknown, 100, 2},
      {"three notches at once", Qt::Key_unknown, -360, 4},
      {"past the last", Qt::Key_unknown, -120, 4}, {"space on the last", Qt::Key_Space, 0, 4},
      {"home", Qt::Key_Home, 0, 0},            {"backspace on the first", Qt::Key_Backspace, 0, 0},
      {"notch up on the first", Qt::Key_unknown, 120, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.key == Qt::Key_unknown) {
      Wheel(*w.frame, s.wheel);
    } else {
      QTest::keyClick(w.frame.get(), s.key);
    }
    EXPECT_EQ(app.CurrentNoteIndex(), s.expected);
  }
  EXPECT_TRUE(w.frame->view()->lastFit().has_value());
  EXPECT_TRUE(w.world.messages.messages().empty());
}

// The class of the modal window a key opens (closed at once), or "none".
std::string ModalOpenedByKey(CMainFrame& frame, QKeyCombination key) {
  // A closed dialog leaves no window active on the offscreen platform.
  frame.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
  std::string seen = "none";
  // A modal dialog runs its own event loop inside keyClick, so the closer has to be queued before
  // the key is sent. If nothing opens, it runs in the processEvents call below, finds no modal
  // window and leaves "none".
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    // A class derived from QFileDialog is reported under the base name; other windows give their
    // full class name, namespace included.
    seen = qobject_cast<QFileDialog*>(modal) != nullptr ? "QFileDialog" : modal->metaObject()->className();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
  // A dialog the single shot above did not close would hold the test for ever. After 20 seconds
  // this closes the modal windows one after another, letting events run between them so that the
  // next can become the active one.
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
  QTest::keyClick(&frame, key.key(), key.keyboardModifiers());
  QApplication::processEvents();
  return seen;
}

// Each key is tried with a note chosen and with none, since a disabled menu item must disable its
// key as well.
TEST(DesktopKeys, CommandKeysActAsTheirMenuItemsDo) {
  FrameWorld w;
  w.Start({{"Zoe", {}}}, "Zoe");  // no note file yet
  writer::NoteDb db;
  db.record(writer::Record(7).body(writer::Body().picture(writer::TestPicture(160, 124, 4, 5))));
  ASSERT_TRUE(AppWorld::writeDb(w.world.noteFile("Zoe"), db, AppWorld::kT0 + 10));
  // ReloadNotes takes no path, so the current file has to be set before it.
  w.world.app.SetCurrentFile(w.world.noteFile("Zoe"));
  w.world.app.ReloadNotes();
  ASSERT_TRUE(w.ok);
  ASSERT_EQ(w.world.app.NoteCount(), 1);
  w.world.messages.clear();  // the start found no note file
  struct Case {
    QKeyCombination key;
    const char* withNote;
    const char* withoutNote;  // the command is disabled: nothing opens
  } const cases[] = {
      {Qt::CTRL | Qt::Key_S, "QFileDialog", "none"},
      {Qt::CTRL | Qt::Key_P, "QPrintDialog", "none"},
      {QKeyCombination(Qt::Key_F1), "vobix::CHelpDlg", "vobix::CHelpDlg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
    w.world.app.SelectNote(0);
    EXPECT_EQ(ModalOpenedByKey(*w.frame, c.key), c.withNote);
    // Index -1 leaves no note chosen: saving and printing must then do nothing, while help still
    // opens.
    w.world.app.SelectNote(-1);
    EXPECT_EQ(ModalOpenedByKey(*w.frame, c.key), c.withoutNote);
  }
  EXPECT_EQ(w.world.messages.messages(), std::vector<std::string>{});
  EXPECT_TRUE(w.frame->isVisible());
  w.frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.frame.get()));
  QTest::keyClick(w.frame.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(w.frame->isVisible()) << "Ctrl+Q closes the window as Exit does";
}

// Guards three things about the menus: the keys shown beside the items, the item texts themselves,
// and that a shown key really is bound to its command.
TEST(DesktopKeys, MenusShowTheKeyBesideEachItemThatHasOne) {
  AppWorld world;
  CMainFrame frame(world.app);
  frame.LoadFrame();
  QStringList shown;
  for (QAction* menu : frame.menuBar()->actions()) {
    for (QAction* item : menu->menu()->actions()) {
      if (item->isSeparator()) continue;
      const QString text = item->text();
      // The key follows a tab in the item's text. An item without one adds "-", so the expected
      // list also fixes the number and order of the items.
      const qsizetype tab = text.indexOf(u'\t');
      shown << (tab < 0 ? QStringLiteral("-") : text.mid(tab + 1));
    }
  }
  // File: Open, Open Recent, Save As, Export All Notes, Print, Exit.
  EXPECT_EQ(shown, (QStringList{"Ctrl+O", "-", "Ctrl+S", "-", "Ctrl+P", "Ctrl+Q", "Ctrl+C", "-", "-", "G", "Home",
                                "Left", "Right", "End", "F1", "-", "-"}));
  // The item's own text stays as it was, up to its tab.
  for (const CommandRow& command : CommandTable()) {
    const QString text = frame.action(command.id)->text();
    // Both sides are cut at the first tab, so the comparison holds whether or not the table's text
    // carries a key of its own.
    const QString base = QString::fromUtf8(command.menuText).section(u'\t', 0, 0);
    EXPECT_EQ(text.section(u'\t', 0, 0), base);
  }
  // Every hint is a key that reaches that command.
  for (const CommandRow& command : CommandTable()) {
    if (*command.keyHint == '\0') continue;
    bool reaches = false;
    // Either list of keys will do. They are compared as key sequences, not as strings, so two
    // spellings of one key count as equal.
    for (const auto& keys : {command.keys, command.enabledKeys}) {
      for (const char* key : keys) {
        reaches = reaches ||
                  QKeySequence(QString::fromLatin1(key)) == QKeySequence(QString::fromLatin1(command.keyHint));
      }
    }
    EXPECT_TRUE(reaches) << command.keyHint;
  }
}

// Drops as a file manager does, offering to move the file too: the viewer
// takes a copy, so that the file manager leaves the file where it is.
void Drop(CMainFrame& frame, const QList<QUrl>& urls) {
  // The events keep only a pointer to the mime data, so it has to outlive both of them.
  QMimeData data;
  data.setUrls(urls);
  const QPointF at(frame.width() / 2.0, frame.height() / 2.0);
  const Qt::DropActions offered = Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
  QDragEnterEvent enter(at.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&frame, &enter);
  // A fatal assertion returns from this helper alone; the calling test goes on to its own checks.
  ASSERT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  // A new event is made for the drop, so its acceptance and action are the frame's second answer
  // and not left over from the enter event.
  QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&frame, &drop);
  ASSERT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  // Lets work the drop may have queued run before the caller looks at the result.
  QApplication::processEvents();
}

// First a drop that succeeds, then several that fail: a failed one must leave the file, the chosen
// note, the title and the view as the good one set them.
TEST(OpenedFileFrame, ADroppedFileOpensAndTheUserListStays) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(4)}, {"Adam", FrameWorld::Ids(3)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  ASSERT_NE(w.frame->dlgBar(), nullptr);
  EXPECT_EQ(w.frame->windowTitle(), QStringLiteral("Vobix! Viewer"));
  const std::string copy = w.world.dir / "from the old PC/VobixNotes.dat";
  AppWorld::writeNotes(copy, {21, 22});

  // Something that is no file is refused.
  QMimeData text;
  text.setText(QStringLiteral("hello"));
  QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  // Starting from not accepted, a true afterwards could only have come from the frame.
  refused.setAccepted(false);
  QApplication::sendEvent(w.frame.get(), &refused);
  EXPECT_FALSE(refused.isAccepted());
  // Nor is a file offered only to be moved.
  QMimeData moved;
  moved.setUrls({QUrl::fromLocalFile(QString::fromStdString(copy))});
  QDragEnterEvent moveOnly(QPoint(5, 5), Qt::MoveAction, &moved, Qt::LeftButton, Qt::NoModifier);
  moveOnly.setAccepted(false);
  QApplication::sendEvent(w.frame.get(), &moveOnly);
  EXPECT_FALSE(moveOnly.isAccepted());

  // The web address comes first to show that it is passed over in favour of the local file behind
  // it.
  Drop(*w.frame, {QUrl(QStringLiteral("https://www.tarnwick.example/x.dat")),
                  QUrl::fromLocalFile(QString::fromStdString(copy))});
  CVobixViewerApp& app = w.world.app;
  EXPECT_EQ(app.GetCurrentFile(), copy);
  EXPECT_EQ(app.NoteCount(), 2);
  EXPECT_EQ(app.CurrentNoteIndex(), 0);
  // The synced users stay in the list, none of them chosen.
  EXPECT_TRUE(w.frame->dlgBar()->isVisible());
  EXPECT_EQ(w.frame->userCombo()->count(), 2);
  // An index of -1 means that no entry is chosen: the notes on show belong to no user in the list.
  EXPECT_EQ(w.frame->userCombo()->currentIndex(), -1);
  EXPECT_EQ(w.frame->windowTitle(), QStringLiteral("Vobix! Viewer - VobixNotes.dat"));
  EXPECT_TRUE(w.frame->view()->lastFit().has_value());
  EXPECT_TRUE(w.world.messages.messages().empty());

  // A file that does not open, or holds no notes: one message naming it,
  // and the notes on show stay.
  const fs::path dir = w.world.dir.path();
  fs::create_directory(dir / "a folder");
  // Opening a fifo for reading normally waits for a writer, so this case also shows that the
  // viewer does not hang on one.
  ASSERT_EQ(::mkfifo((dir / "a fifo").c_str(), 0600), 0);
  std::ofstream(dir / "notes.txt") << "These are not notes.\n";
  std::ofstream(dir / "empty.dat").flush();
  struct Case {
    const char* name;
    const char* message;  // after the quoted path
  } const cases[] = {
      {"gone.pdb", "Cannot Open Vobix Image File \"%\"\nNo such file or directory"},
      {"a folder", "Cannot Open Vobix Image File \"%\"\nIs a directory"},
      {"a fifo", "Cannot Open Vobix Image File \"%\"\nnot a regular file"},
      {"notes.txt", "no notes found in \"%\""},
      {"empty.dat", "no notes found in \"%\""},
  };
  // A fresh load selects note 0. Standing on 1 makes an unwanted reload visible in the checks
  // below.
  app.SelectNote(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.world.messages.clear();
    const std::string path = (dir / c.name).string();
    Drop(*w.frame, {QUrl::fromLocalFile(QString::fromStdString(path))});
    std::string expected = c.message;
    // The percent sign marks where the path of this case goes in the message.
    expected.replace(expected.find('%'), 1, path);
    EXPECT_EQ(w.world.messages.messages(), std::vector<std::string>{expected});
    EXPECT_EQ(app.GetCurrentFile(), copy);
    EXPECT_EQ(app.NoteCount(), 2);
    EXPECT_EQ(app.CurrentNoteIndex(), 1);
    EXPECT_EQ(w.frame->windowTitle(), QStringLiteral("Vobix! Viewer - VobixNotes.dat"));
    EXPECT_TRUE(w.frame->view()->lastFit().has_value());
  }
}

// Opening a file directly must not cut the user off from the synced notes: a choice in the list
// leads back, with the plain title and the first note.
TEST(OpenedFileFrame, ChoosingAUserAfterOpenGoesBackToTheirNotes) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(4)}, {"Adam", FrameWorld::Ids(3, 10)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  const std::string copy = w.world.dir / "copy/VobixNotes.dat";
  AppWorld::writeNotes(copy, {21, 22});
  w.frame->OpenNoteFile(copy);
  ASSERT_EQ(w.world.app.GetCurrentFile(), copy);
  QComboBox& combo = *w.frame->userCombo();
  ASSERT_TRUE(w.frame->dlgBar()->isVisible());
  // Zoe was on show before the file: choosing her again goes back too.
  for (const char* name : {"Zoe", "Adam"}) {
    SCOPED_TRACE(name);
    // The file is opened again in each pass, since the choice made in the one before led away from
    // it.
    w.frame->OpenNoteFile(copy);
    EXPECT_EQ(combo.currentIndex(), -1);
    // A combo box signals only a change of index. Zoe can be chosen again here because opening the
    // file had set the index to -1.
    combo.setCurrentIndex(combo.findText(QString::fromLatin1(name)));
    EXPECT_EQ(w.world.app.GetCurrentFile(), w.world.noteFile(name));
    EXPECT_EQ(w.world.app.NoteCount(), std::string(name) == "Zoe" ? 4 : 3);
    EXPECT_EQ(w.world.app.CurrentNoteIndex(), 0);
    EXPECT_EQ(w.frame->windowTitle(), QStringLiteral("Vobix! Viewer"));
    EXPECT_EQ(combo.currentText(), QString::fromLatin1(name));
  }
  EXPECT_TRUE(w.world.messages.messages().empty());
}

// The same arrow keys serve the note view and the user list, and the keyboard focus decides which
// of them acts.
TEST(UserList, AltUReachesItAndThenTheArrowKeysChooseInIt) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(4)}, {"Adam", FrameWorld::Ids(3, 10)}, {"Bea", FrameWorld::Ids(2, 20)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  QComboBox& combo = *w.frame->userCombo();
  const auto* label = w.frame->dlgBar()->findChild<QLabel*>(QStringLiteral("userLabel"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("For &User:"));
  // The ampersand makes Alt+U the label's shortcut, and the buddy is the widget that gets the
  // focus from it.
  EXPECT_EQ(label->buddy(), &combo);
  CVobixViewerApp& app = w.world.app;
  // Sends the key to whatever has the focus, as a real keyboard does. Sent to the frame, it would
  // not show which widget takes the arrows.
  const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, k, modifiers);
  };
  // The view's edge is the focus mark: in the highlight colour while the
  // view has the keys, not while the list has them.
  QWidget* edge = w.frame->view()->parentWidget();
  // Reads one pixel at the left border, halfway down, from a fresh picture of the widget, so it
  // shows the colour really painted and not a stored property.
  const auto edgeColour = [edge] {
    const QImage image = edge->grab().toImage();
    return image.pixelColor(0, image.height() / 2).rgb();
  };
  const QRgb highlight = edge->palette().color(QPalette::Highlight).rgb();
  ASSERT_TRUE(w.frame->view()->hasFocus());
  EXPECT_EQ(edgeColour(), highlight);
  // In the note view the arrow keys step through the notes.
  key(Qt::Key_Right);
  EXPECT_EQ(app.CurrentNoteIndex(), 1);
  key(Qt::Key_U, Qt::AltModifier);
  EXPECT_TRUE(combo.hasFocus());
  // The edge has to lose the highlight as soon as the list takes the focus.
  EXPECT_NE(edgeColour(), highlight);
  // In the list (Adam, Bea, Zoe) they choose a user, and the notes follow.
  key(Qt::Key_Up);
  EXPECT_EQ(combo.currentText(), QStringLiteral("Bea"));
  EXPECT_EQ(app.GetCurrentFile(), w.world.noteFile("Bea"));
  EXPECT_EQ(app.CurrentNoteIndex(), 0);
  // From here the choices go Adam with Home, Bea with Down and Zoe with End. The note counts of 3,
  // 2 and 4 differ, so each check shows that the right file was loaded.
  key(Qt::Key_Home);
  EXPECT_EQ(combo.currentText(), QStringLiteral("Adam"));
  EXPECT_EQ(app.NoteCount(), 3);
  key(Qt::Key_Right);
  EXPECT_EQ(app.CurrentNoteIndex(), 0) << "no note step while the list has the keys";
  key(Qt::Key_Down);
  EXPECT_EQ(combo.currentText(), QStringLiteral("Bea"));
  EXPECT_EQ(app.NoteCount(), 2);
  key(Qt::Key_End);
  EXPECT_EQ(combo.currentText(), QStringLiteral("Zoe"));
  EXPECT_EQ(app.CurrentNoteIndex(), 0);
  EXPECT_EQ(app.NoteCount(), 4);

  // Help > Keys and Mouse says how to reach it.
  CKeysDlg dialog(w.frame.get(), true);
  bool listed = false;
  for (int i = 0; i < dialog.list()->topLevelItemCount(); ++i) {
    listed = listed || dialog.list()->topLevelItem(i)->text(1).startsWith(QStringLiteral("Alt+U"));
  }
  EXPECT_TRUE(listed);
}

// OpenNoteFile returns only when the load has ended, yet the window has to go on handling events
// in the meantime. The first half cancels such a load, the second lets it finish.
TEST(SlowFile, TheWindowAnswersWhileAFileIsReadAndCancelKeepsWhatWasOnShow) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(4)}, {"Adam", FrameWorld::Ids(3, 10)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CVobixViewerApp& app = w.world.app;
  // Neither index 0 nor a lost choice could be mistaken for note 2, so the check after the cancel
  // proves that nothing was reloaded.
  app.SelectNote(2);
  const std::string zoe = app.GetCurrentFile();
  const std::string copy = w.world.dir / "slow share/VobixNotes.dat";
  AppWorld::writeNotes(copy, {21, 22});
  // The window's own timer keeps firing while the file is read.
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
  tick.start(20);
  bool busy = false;
  int shown = 0;
  // The reading is held for 600 ms, well past the 100 ms after which progress is shown, so the
  // dialog has to appear. The wait must not stop the window's thread, or the timer could not fire.
  const auto slow = [] { std::this_thread::sleep_for(std::chrono::milliseconds(600)); };
  // The test's own files are local and would count as quick, so alwaysAside asks for the
  // background reading regardless.
  w.frame->SetLoadOptions(BackgroundLoadOptions{
      .showAfterMs = 100, .beforeRead = slow, .progressShown = [&](QWidget* progress) {
        ++shown;
        busy = QApplication::overrideCursor() != nullptr &&
               QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        EXPECT_TRUE(w.frame->IsLoading());
        // The cancel is queued and so arrives from the event loop after this callback has
        // returned, much as a click on the button would.
        QMetaObject::invokeMethod(static_cast<QProgressDialog*>(progress), &QProgressDialog::cancel,
                                  Qt::QueuedConnection);
      }, .alwaysAside = true});
  w.frame->OpenNoteFile(copy);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(busy);
  // The timer fires only while events are handled, so a count above zero shows that the window
  // stayed responsive during the call.
  EXPECT_GT(ticks, 0);
  // Cancelled: what was on show stays.
  EXPECT_EQ(app.GetCurrentFile(), zoe);
  EXPECT_EQ(app.NoteCount(), 4);
  EXPECT_EQ(app.CurrentNoteIndex(), 2);
  EXPECT_FALSE(w.frame->IsLoading());
  // Override cursors form a stack; null here means that the one set for the load was taken off
  // again.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(w.world.messages.messages().empty());

  // Not cancelled: the file read is shown once the reading ends; a file
  // rewritten while it was read is read again, whole.
  int readings = 0;
  // The first reading finds the file rewritten with a later time, the second finds it unchanged.
  // That makes two readings, and the notes are 31 to 33, not 21 and 22 or a mixture.
  w.frame->SetLoadOptions(BackgroundLoadOptions{.showAfterMs = 100, .beforeRead = [&readings, &copy] {
    if (readings++ == 0) AppWorld::writeNotes(copy, {31, 32, 33}, AppWorld::kT0 + 50);
  }, .progressShown = {}, .alwaysAside = true});
  w.frame->OpenNoteFile(copy);
  EXPECT_EQ(readings, 2);
  EXPECT_EQ(app.GetCurrentFile(), copy);
  EXPECT_EQ(w.world.recordIds(), (std::vector<std::int32_t>{31, 32, 33}));
  EXPECT_EQ(app.CurrentNoteIndex(), 0);
  EXPECT_TRUE(w.world.messages.messages().empty());
}

// A file named at startup is left unread until the window stands. Read, empty or cancelled, it
// must end in the same state that reading it before the window would give.
TEST(SlowFile, ANamedFileReadOnceTheWindowIsUpIsShownAsAtStartup) {
  struct Case {
    const char* what;
    std::vector<int> ids;
    bool cancel;
    int notes;
    std::vector<std::string> said;  // by the time the window is up
  };
  // This world only lends a path for the table's messages; each case below runs in a world of its
  // own.
  AppWorld world;
  const std::string named = world.dir / "VobixNotes.dat";
  const Case cases[] = {
      {"read", {4, 5, 6}, false, 3, {}},
      {"holds no notes", {}, false, 0, {"no notes found in \"" + named + "\""}},
      {"cancelled", {4, 5, 6}, true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppWorld w;
    const std::string file = w.dir / "VobixNotes.dat";
    if (c.ids.empty()) {
      std::ofstream(file).flush();
    } else {
      AppWorld::writeNotes(file, c.ids);
    }
    // The steps keep the order of a real start: the application is set up with the file unread,
    // the window is built and registered, the file is read, and the last part of the start-up
    // follows.
    w.app.InitInstanceNamedFileUnread(file);
    EXPECT_EQ(w.app.NoteCount(), 0);
    CMainFrame frame(w.app);
    w.app.SetMainWindow(&frame);
    frame.LoadFrame();
    frame.show();
    frame.SetLoadOptions(BackgroundLoadOptions{
        .showAfterMs = 0,
        .beforeRead = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); },
        .progressShown = [&c](QWidget* progress) {
          // Here the dialog is cancelled straight from the callback, not through a queued call as
          // in the test above.
          if (c.cancel) static_cast<QProgressDialog*>(progress)->cancel();
        },
        .alwaysAside = true});
    frame.LoadNamedFileInBackground();
    w.app.InitInstanceAfterWindow();
    EXPECT_EQ(w.app.NoteCount(), c.notes);
    EXPECT_EQ(w.app.CurrentNoteIndex(), c.notes > 0 ? 0 : -1);
    // The title names the file in the cancelled case too, although no notes are on show.
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Vobix! Viewer - VobixNotes.dat"));
    std::vector<std::string> said = c.said;
    // Puts this case's own path where the table had the placeholder world's path.
    for (std::string& text : said) text.replace(text.find(named), named.size(), file);
    EXPECT_EQ(w.messages.messages(), said);
    // Cancelled or read, the file as it is counts as seen: the watch does
    // not load it again until it changes.
    w.messages.clear();
    // Idle counts 0, 1, 0 give the file watch several chances to load again, which it must not
    // take.
    for (int i = 0; i < 3; ++i) w.app.OnIdle(i % 2);
    EXPECT_EQ(w.app.NoteCount(), c.notes);
    // The frame is declared after the world and so destroyed first; the application has to drop
    // its pointer before that.
    w.app.SetMainWindow(nullptr);
  }
}

// The start-up asks a callback whether the synced file is to be read aside. Both answers must lead
// to the same user, title and current file.
TEST(SlowFile, TheSyncedNoteFileIsReadOnceTheWindowIsUp) {
  struct Case {
    const char* what;
    bool aside;   // what the start-up is told of the file's reading
    bool cancel;  // Cancel in the progress dialog
    int notes;
  } const cases[] = {
      {"read aside", true, false, 4},
      {"read aside, cancelled", true, true, 0},
      {"read at once", false, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppWorld w;
    w.writeUsers({{"Zoe", true}, {"Adam", true}});
    AppWorld::writeNotes(w.noteFile("Zoe"), FrameWorld::Ids(4));
    w.writeRegistryFor("Zoe");
    std::vector<std::string> asked;
    // True leaves the file unread and comes back as the return value; false has it read before the
    // call returns. The recorded paths show that the question is asked once, about the chosen
    // user's file.
    const bool left = w.app.InitInstanceSyncedUnread([&](const std::string& path) {
      asked.push_back(path);
      return c.aside;
    });
    EXPECT_EQ(left, c.aside);
    EXPECT_EQ(asked, std::vector<std::string>{w.noteFile("Zoe")});
    // Discovery and the users come before the window either way.
    EXPECT_TRUE(w.app.IsFound());
    EXPECT_EQ(w.app.Users().size(), 2U);
    // With the reading put off there are no notes yet; read at once, all four are there before any
    // window exists.
    EXPECT_EQ(w.app.NoteCount(), c.aside ? 0 : 4);
    EXPECT_TRUE(w.messages.messages().empty());

    CMainFrame frame(w.app);
    w.app.SetMainWindow(&frame);
    frame.LoadFrame();
    frame.show();
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(20);
    int shown = 0;
    bool busy = false;
    frame.SetLoadOptions(BackgroundLoadOptions{
        .showAfterMs = 100,
        .beforeRead = [] { std::this_thread::sleep_for(std::chrono::milliseconds(600)); },
        .progressShown = [&](QWidget* progress) {
          ++shown;
          busy = QApplication::overrideCursor() != nullptr &&
                 QApplication::overrideCursor()->shape() == Qt::BusyCursor;
          EXPECT_TRUE(frame.IsLoading());
          if (c.cancel) {
            QMetaObject::invokeMethod(static_cast<QProgressDialog*>(progress), &QProgressDialog::cancel,
                                      Qt::QueuedConnection);
          }
        },
        .alwaysAside = true});
    // The background load is for a file that was left unread; in the third case there is nothing
    // more to do.
    if (left) frame.LoadSyncedFileInBackground();
    w.app.InitInstanceAfterWindow();
    // No progress dialog may appear for a file that was read at once.
    EXPECT_EQ(shown, c.aside ? 1 : 0);
    EXPECT_EQ(busy, c.aside);
    if (c.aside) {
      EXPECT_GT(ticks, 0);
    }
    EXPECT_FALSE(frame.IsLoading());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A cancel leaves Zoe's file as the current one, only without notes, so that the watch still
    // has something to follow.
    EXPECT_EQ(w.app.GetCurrentFile(), w.noteFile("Zoe"));
    EXPECT_FALSE(w.app.IsOpenedDirectly());
    EXPECT_EQ(w.app.NoteCount(), c.notes);
    EXPECT_EQ(w.app.CurrentNoteIndex(), c.notes > 0 ? 0 : -1);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Vobix! Viewer"));
    EXPECT_EQ(frame.userCombo()->currentText(), QStringLiteral("Zoe"));
    EXPECT_TRUE(w.messages.messages().empty());
    // Cancelled or read, the file as it is counts as seen; a change to it is
    // reloaded by the watch as ever, the note on show kept by record id.
    for (int i = 0; i < 3; ++i) w.app.OnIdle(i % 2);
    EXPECT_EQ(w.app.NoteCount(), c.notes);
    // Index 2 of the records 1 to 4 is record 3, the note the reload below has to find again.
    if (c.notes > 0) w.app.SelectNote(2);
    frame.SetLoadOptions({});
    // Without a settle time one idle call is enough to take the change; otherwise the test would
    // have to wait for the file to come to rest.
    w.app.SetSettleInterval(0);
    AppWorld::writeNotes(w.noteFile("Zoe"), {9, 3, 4}, AppWorld::kT0 + 100);
    w.app.OnIdle(0);
    EXPECT_EQ(w.app.NoteCount(), 3);
    // Record 3 is second in 9, 3, 4, so the index becomes 1. After a cancel there was no note to
    // keep, and the first is chosen.
    EXPECT_EQ(w.app.CurrentNoteIndex(), c.notes > 0 ? 1 : 0);
    EXPECT_TRUE(w.messages.messages().empty());
    w.app.SetMainWindow(nullptr);
  }
}

// A choice in the list starts the same background reading as opening a file, but the list itself
// changes at once and has to be set back on a cancel.
TEST(SlowFile, AUserChosenFromTheListIsReadAsideAndCancelKeepsWhatWasOnShow) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(4)}, {"Adam", FrameWorld::Ids(3, 10)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CVobixViewerApp& app = w.world.app;
  app.SelectNote(2);
  QComboBox& combo = *w.frame->userCombo();
  ASSERT_EQ(combo.currentText(), QStringLiteral("Zoe"));
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
  tick.start(20);
  // The cancelled pass comes first and must change nothing, so the second starts from the same
  // user and note.
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "read");
    ticks = 0;
    int shown = 0;
    bool busy = false;
    w.frame->SetLoadOptions(BackgroundLoadOptions{
        .showAfterMs = 100,
        .beforeRead = [] { std::this_thread::sleep_for(std::chrono::milliseconds(600)); },
        .progressShown = [&](QWidget* progress) {
          ++shown;
          busy = QApplication::overrideCursor() != nullptr &&
                 QApplication::overrideCursor()->shape() == Qt::BusyCursor;
          EXPECT_TRUE(w.frame->IsLoading());
          // A choice made in the list meanwhile is not acted on.
          combo.setCurrentIndex(combo.findText(QStringLiteral("Zoe")));
          if (cancel) {
            QMetaObject::invokeMethod(static_cast<QProgressDialog*>(progress), &QProgressDialog::cancel,
                                      Qt::QueuedConnection);
          }
        },
        .alwaysAside = true});
    // The load runs inside this call through the combo box's signal, so the checks can follow
    // directly.
    combo.setCurrentIndex(combo.findText(QStringLiteral("Adam")));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(busy);
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(w.frame->IsLoading());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    if (cancel) {
      // What was on show stays, and the list names its user again.
      EXPECT_EQ(app.GetCurrentFile(), w.world.noteFile("Zoe"));
      EXPECT_EQ(app.NoteCount(), 4);
      EXPECT_EQ(app.CurrentNoteIndex(), 2);
      EXPECT_EQ(combo.currentText(), QStringLiteral("Zoe"));
    } else {
      EXPECT_EQ(app.GetCurrentFile(), w.world.noteFile("Adam"));
      EXPECT_EQ(w.world.recordIds(), (std::vector<std::int32_t>{10, 11, 12}));
      EXPECT_EQ(app.CurrentNoteIndex(), 0);
      // The callback had moved the list to Zoe during the load, so it has to be brought back to
      // the user whose notes were read.
      EXPECT_EQ(combo.currentText(), QStringLiteral("Adam"));
    }
    EXPECT_EQ(w.frame->windowTitle(), QStringLiteral("Vobix! Viewer"));
    EXPECT_TRUE(w.world.messages.messages().empty());
  }
}

// Here nobody asks for the load: the watch finds the change in an idle call, and the same
// progress, cancel and busy cursor apply.
TEST(SlowFile, TheWatchReadsAChangedSlowFileAsideAndCancelKeepsWhatWasOnShow) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(4)}, {"Adam", FrameWorld::Ids(3, 10)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CVobixViewerApp& app = w.world.app;
  app.SelectNote(2);  // record 3
  app.SetSettleInterval(0);
  const std::string zoe = w.world.noteFile("Zoe");
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
  tick.start(20);
  // The cancelled case keeps the old records 1 to 4 and index 2, though the file now holds others.
  // The next one starts from there: record 3 is second in 7, 3, 8, 9, so the index becomes 1.
  struct Case {
    const char* what;
    bool cancel;
    std::vector<int> written;
    std::vector<std::int32_t> shown;
    int index;
  } const cases[] = {
      {"cancelled", true, {9, 3, 4}, {1, 2, 3, 4}, 2},
      {"read", false, {7, 3, 8, 9}, {7, 3, 8, 9}, 1},
  };
  std::int64_t written = AppWorld::kT0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ticks = 0;
    int shown = 0;
    bool busy = false;
    w.frame->SetLoadOptions(BackgroundLoadOptions{
        .showAfterMs = 100,
        .beforeRead = [] { std::this_thread::sleep_for(std::chrono::milliseconds(600)); },
        .progressShown = [&](QWidget* progress) {
          ++shown;
          busy = QApplication::overrideCursor() != nullptr &&
                 QApplication::overrideCursor()->shape() == Qt::BusyCursor;
          EXPECT_TRUE(w.frame->IsLoading());
          if (c.cancel) {
            QMetaObject::invokeMethod(static_cast<QProgressDialog*>(progress), &QProgressDialog::cancel,
                                      Qt::QueuedConnection);
          }
        },
        .alwaysAside = true});
    // Each rewrite gets a time 100 later than the one before, so the second counts as a change
    // even after the first was cancelled.
    written += 100;
    AppWorld::writeNotes(zoe, c.written, written);
    app.OnIdle(0);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(busy);
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(w.frame->IsLoading());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w.world.recordIds(), c.shown);
    EXPECT_EQ(app.CurrentNoteIndex(), c.index);
    EXPECT_TRUE(w.world.messages.messages().empty());
    // The file as it is counts as seen: nothing more is read until it changes.
    for (int i = 0; i < 3; ++i) app.OnIdle(i % 2);
    // The count stays at 1 after a cancel as well: a refused file is not offered again until it is
    // written anew.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(w.world.recordIds(), c.shown);
  }
}

// The choice between reading at once and reading aside depends on where the file lies, and is
// asked here directly, without a window.
TEST(SlowFile, OnlyNetworkAndFuseFilesAreReadAside) {
  // The test's own files lie on a local disk (or a tmpfs): read at once.
  AppWorld world;
  const std::string local = world.dir / "notes.dat";
  AppWorld::writeNotes(local, {1});
  EXPECT_FALSE(ReadsMayBeSlow(local));
  // A path with no file behind it is not slow either, so its error can be reported without the
  // detour.
  EXPECT_FALSE(ReadsMayBeSlow(world.dir / "gone.dat"));
  // A FUSE mount, where there is one to look at.
  std::ifstream mounts("/proc/mounts");
  std::string device, point, type;
  while (mounts >> device >> point >> type) {
    // The first three words of a line are read; the mount options after them are skipped, or they
    // would be taken for the next device.
    mounts.ignore(1 << 16, '\n');
    struct statfs fs {};
    // One the test may look at (a FUSE mount of another user may refuse).
    if (type.rfind("fuse", 0) == 0 && type != "fusectl" && ::statfs(point.c_str(), &fs) == 0) {
      // The prefix test also matches longer type names such as fuseblk, while fusectl, the
      // kernel's control file system, is left out. One mount is enough; on a machine without any,
      // the loop ends with nothing checked.
      EXPECT_TRUE(ReadsMayBeSlow(point)) << point;
      break;
    }
  }
}

TEST(OpenedFileFrame, TheTitleNamesTheFileOrElseThePath) {
  // The second path ends in a slash and so has no file name; the whole path then stands in the
  // title instead of an empty name.
  struct Case {
    std::string path;
    const char* title;
  } const cases[] = {
      {"/home/ann/old pc/VobixNotes.dat", "Vobix! Viewer - VobixNotes.dat"},
      {"/home/ann/notes/", "Vobix! Viewer - /home/ann/notes/"},
  };
  for (const Case& c : cases) {
    AppWorld world;
    // Only the title matters here. It comes from the path, so the files need not exist, and any
    // message about opening them is cleared.
    world.app.OpenNoteFile(c.path);
    world.messages.clear();
    CMainFrame frame(world.app);
    frame.LoadFrame();
    EXPECT_EQ(frame.windowTitle(), QString::fromUtf8(c.title));
  }
}

// Two synced users are set up on purpose: a file named at startup must win over them and leave out
// the user bar, whereas a file dropped later keeps it.
TEST(OpenedFileFrame, AFileNamedAtStartupTitlesTheWindowAndHasNoUserBar) {
  AppWorld world;
  world.writeUsers({{"Zoe", true}, {"Adam", true}});
  world.writeRegistryFor("Zoe");
  const std::string copy = world.dir / "VobixNotes.dat";
  AppWorld::writeNotes(copy, {1, 2, 3});
  world.app.InitInstanceBeforeWindow(copy);
  CMainFrame frame(world.app);
  frame.LoadFrame();
  EXPECT_EQ(frame.windowTitle(), QStringLiteral("Vobix! Viewer - VobixNotes.dat"));
  EXPECT_EQ(frame.dlgBar(), nullptr);
  // The pane is brought up to date by hand, as no event loop runs in this test. Its text counts
  // from one, so index 0 reads as note 1.
  frame.UpdateCommandStates();
  EXPECT_EQ(frame.notePane()->text(), QStringLiteral(" Note 1 Of 3 "));
}

}  // namespace
}  // namespace vobix
