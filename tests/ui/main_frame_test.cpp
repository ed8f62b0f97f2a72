// The main frame offscreen: keys, enabling, the status pane, the user bar and
// the user switch, the drag minimum and the menu.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QStatusTipEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "app/app_strings.h"
#include "app/outcome_messages.h"
#include "app/vobix_viewer_app.h"
#include "notedb/load_status.h"
#include "tests/ui/frame_fixture.h"
#include "ui/note_view.h"
#include "ui/resource.h"

namespace vobix {
namespace {

using vobix::testing::AppWorld;
using vobix::testing::FrameWorld;

// Brings the command states up to date before reading the label, so the text returned belongs to
// the app's current note and not to an earlier pass.
QString PaneText(CMainFrame& frame) {
  frame.UpdateCommandStates();
  return frame.notePane()->text();
}

// Sends the keys to the frame itself, not to the view, and reads the outcome from the app, so the
// whole path from key to selected note is covered.
TEST(MainFrame, KeysReachTheNoteCommands) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(12)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CVobixViewerApp& app = w.world.app;
  struct Step {
    Qt::Key key;
    int expected;
  };
  // Each step starts where the one before it ended, so the order matters: End goes to 11, Home to
  // 0, then Right, Down and PageDown count up to 3, and Left, Up and PageUp count back to 0. The
  // last four show that moves stop at both ends instead of wrapping round.
  const Step steps[] = {
      {Qt::Key_End, 11},  {Qt::Key_Home, 0},   {Qt::Key_Right, 1},   {Qt::Key_Down, 2},
      {Qt::Key_PageDown, 3}, {Qt::Key_Left, 2}, {Qt::Key_Up, 1},     {Qt::Key_PageUp, 0},
      {Qt::Key_Left, 0},  {Qt::Key_Home, 0},   {Qt::Key_End, 11},    {Qt::Key_Right, 11},
  };
  for (const Step& s : steps) {
    QTest::keyClick(w.frame.get(), s.key);
    EXPECT_EQ(app.CurrentNoteIndex(), s.expected) << "after key " << s.key;
  }
  // The pane counts from one and the app from zero, so index 11 reads as note 12.
  EXPECT_EQ(PaneText(*w.frame), QStringLiteral(" Note 12 Of 12 "));
  // The view repainted after the keys: the note is on show.
  EXPECT_TRUE(w.frame->view()->lastFit().has_value());
}

TEST(MainFrame, EnablingAndNotePaneFollowTheState) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(1)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CVobixViewerApp& app = w.world.app;
  struct Case {
    const char* what;
    int count;
    int current;
    bool firstPrev, nextLast, noteCommands;
    const char* pane;
  };
  // The pane shows the index plus one, so -1 gives "Note 0". With twelve notes and none selected,
  // Next and Last stay enabled while First, Prev and the note commands do not. The text is
  // compared exactly, padding included: an empty list has two spaces at each end, the others one.
  const Case cases[] = {
      {"no notes", 0, -1, false, false, false, "  Note 0 Of 0  "},
      {"single note", 1, 0, false, false, true, " Note 1 Of 1 "},
      {"first of several", 12, 0, false, true, true, " Note 1 Of 12 "},
      {"middle", 12, 3, true, true, true, " Note 4 Of 12 "},
      {"last", 12, 11, true, false, true, " Note 12 Of 12 "},
      {"none selected", 12, -1, false, true, false, " Note 0 Of 12 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same file is rewritten for each case and loaded before the selection is made, because an
    // index such as 11 exists only once the twelve notes are in.
    AppWorld::writeNotes(w.world.noteFile("Zoe"), FrameWorld::Ids(c.count));
    app.ReloadNotes();
    app.SelectNote(c.current);
    w.frame->UpdateCommandStates();
    for (const int id : {ID_NOTES_FIRST, ID_NOTES_PREV}) EXPECT_EQ(w.frame->action(id)->isEnabled(), c.firstPrev) << id;
    for (const int id : {ID_NOTES_NEXT, ID_NOTES_LAST}) EXPECT_EQ(w.frame->action(id)->isEnabled(), c.nextLast) << id;
    for (const int id : {ID_FILE_SAVEBITMAP, ID_FILE_PRINT, ID_EDIT_COPY}) {
      EXPECT_EQ(w.frame->action(id)->isEnabled(), c.noteCommands) << id;
    }
    EXPECT_EQ(w.frame->notePane()->text(), QString::fromLatin1(c.pane));
  }
  // Selecting and reloading never touched the prompt side of the status bar.
  EXPECT_EQ(w.frame->messagePane()->text(), QStringLiteral("Ready"));
}

TEST(MainFrame, APromptWrapsAtTheDefaultWidthAndTheNotePaneStaysWhole) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(12)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  w.world.app.SelectNote(9);
  w.frame->UpdateCommandStates();
  // Whether the prompt has to wrap depends on the frame's width, so the size is set here and the
  // loop is run for a moment to let the layout settle before anything is measured.
  w.frame->resize(CVobixViewerApp::kDefaultWidth, CVobixViewerApp::kDefaultHeight);
  QTest::qWait(50);
  QLabel* prompt = w.frame->messagePane();
  QLabel* pane = w.frame->notePane();
  const QString copy = QString::fromUtf8(FindCommand(ID_EDIT_COPY)->prompt);
  // If the prompt fitted on one line in the font at hand, the wrapping checks below would prove
  // nothing, so the test stops here instead.
  ASSERT_GT(prompt->fontMetrics().horizontalAdvance(copy), prompt->width()) << "the prompt fits on one line here";
  // The prompt as a menu item or a button sends it.
  QStatusTipEvent tip(copy);
  QApplication::sendEvent(w.frame.get(), &tip);
  QTest::qWait(50);
  // A line break takes the place of one space, so joining the lines with spaces must give back the
  // exact prompt; a word dropped or cut in two would show as a difference.
  const QStringList lines = prompt->text().split(QLatin1Char('\n'));
  EXPECT_GE(lines.size(), 2);
  EXPECT_EQ(lines.join(QLatin1Char(' ')), copy) << "every word is shown";
  for (const QString& line : lines) {
    EXPECT_LE(prompt->fontMetrics().horizontalAdvance(line), prompt->contentsRect().width()) << line.toStdString();
  }
  // The label has to grow with the number of lines: two lines need at least twice the line
  // spacing, or the lower one would be clipped.
  EXPECT_GE(prompt->height(), lines.size() * prompt->fontMetrics().lineSpacing());
  // The note pane keeps its whole text, beside the prompt.
  EXPECT_EQ(pane->text(), QStringLiteral(" Note 10 Of 12 "));
  EXPECT_GE(pane->contentsRect().width(), pane->fontMetrics().horizontalAdvance(pane->text()));
  EXPECT_LE(prompt->geometry().right(), pane->geometry().left());
  // No prompt: "Ready" on one line again.
  QStatusTipEvent none{QString()};
  QApplication::sendEvent(w.frame.get(), &none);
  // An empty tip brings back the idle text, and the minimum height must return to 0 with it, or
  // the status bar would keep the room made for the wrapped prompt.
  EXPECT_EQ(prompt->text(), QStringLiteral("Ready"));
  EXPECT_EQ(prompt->minimumHeight(), 0);
}

TEST(MainFrame, TheViewAndTheButtonsAreNamedForAScreenReader) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(12)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  // The interface is fetched once and asked again after each step, so the name must follow the
  // current note. Unlike the pane's text, it has no padding spaces.
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(w.frame->view());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Note 1 Of 12"));
  EXPECT_TRUE(view->text(QAccessible::Description).contains(QString::fromStdString(w.world.noteFile("Zoe"))))
      << view->text(QAccessible::Description).toStdString();
  // Each step renames it.
  w.frame->OnCommand(ID_NOTES_LAST);
  EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Note 12 Of 12"));
  w.frame->OnCommand(ID_NOTES_PREV);
  EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Note 11 Of 12"));
  w.world.app.SelectNote(-1);
  AppWorld::writeNotes(w.world.noteFile("Zoe"), {});
  w.world.app.ReloadNotes();
  // The selection and the reload went straight to the app and not through OnCommand, so the view
  // is repainted explicitly before its name is read.
  w.frame->RepaintNow();
  EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Note 0 Of 0"));

  // The buttons: the command's name, the key apart.
  struct Case {
    int id;
    const char* name;
    const char* key;
  } const cases[] = {{ID_FILE_SAVEBITMAP, "Save As", "Ctrl+S"}, {ID_FILE_PRINT, "Print", "Ctrl+P"},
                     {ID_EDIT_COPY, "Copy", "Ctrl+C"},          {ID_NOTES_FIRST, "First", "Home"},
                     {ID_NOTES_NEXT, "Next", "Right"},          {ID_VIEW_OVERVIEW, "Overview", "G"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives the widget that the tool bar made for the action; it is null for an action that is not
    // on the bar, hence the check before it is used.
    QWidget* button = w.frame->toolBar()->widgetForAction(w.frame->action(c.id));
    ASSERT_NE(button, nullptr);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), QString::fromLatin1(c.name));
    EXPECT_EQ(iface->text(QAccessible::Accelerator), QString::fromLatin1(c.key));
    ASSERT_NE(iface->actionInterface(), nullptr);
    // The key is reported in two places, as the accelerator text and as a binding of the press
    // action, and both must agree.
    EXPECT_EQ(iface->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
              QStringList{QString::fromLatin1(c.key)});
  }
}

TEST(MainFrame, NotePaneGrowsToShowItsWholeText) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(1)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CVobixViewerApp& app = w.world.app;
  w.frame->resize(640, 400);
  w.frame->show();
  QLabel* pane = w.frame->notePane();
  const auto needed = [pane](const QString& text) {
    // The text needs its own advance plus the label's frame on both the left and the right side.
    return pane->fontMetrics().horizontalAdvance(text) + 2 * pane->frameWidth();
  };
  const int least = needed(QStringLiteral(" Note 0 Of 0 "));
  struct Case {
    int count;
    int current;
    const char* text;
  } const cases[] = {
      {0, -1, "  Note 0 Of 0  "}, {1, 0, " Note 1 Of 1 "}, {12, 9, " Note 10 Of 12 "},
      {5000, 4999, " Note 5000 Of 5000 "}, {3, 2, " Note 3 Of 3 "},
  };
  // The texts grow and then shrink again, from 5000 notes back to 3. The checks are lower bounds
  // only, so a pane that stays wide after a long text passes too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AppWorld::writeNotes(w.world.noteFile("Zoe"), FrameWorld::Ids(c.count));
    app.ReloadNotes();
    app.SelectNote(c.current);
    w.frame->UpdateCommandStates();
    // Lets a pending layout change take effect, since the width is measured next.
    QApplication::processEvents();
    ASSERT_EQ(pane->text(), QString::fromLatin1(c.text));
    EXPECT_GE(pane->width(), least);
    EXPECT_GE(pane->width(), needed(pane->text()));
    EXPECT_TRUE(pane->isVisible());
  }
}

TEST(MainFrame, MovingCommandsSelectAsTheTableSays) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(12)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CVobixViewerApp& app = w.world.app;
  app.SelectNote(2);
  w.frame->OnNotesLast();
  EXPECT_EQ(app.CurrentNoteIndex(), 11);
  // Ids(12) numbers the records from 1, so index 11 holds record id 12.
  EXPECT_EQ(app.CurrentRecordId(), 12);
  w.frame->OnNotesNext();
  EXPECT_EQ(app.CurrentNoteIndex(), 11);
  app.SelectNote(-1);  // no current note: Prev and First do nothing
  w.frame->OnNotesPrev();
  w.frame->OnNotesFirst();
  EXPECT_EQ(app.CurrentNoteIndex(), -1);
  // Without a current note the view has nothing to fit, so no fit from the earlier note may
  // linger.
  EXPECT_FALSE(w.frame->view()->lastFit().has_value());
}

// The inner block tears down the one-user world, frame included, before the second world starts.
TEST(MainFrame, UserBarOnlyWithTwoOrMoreUsers) {
  {
    FrameWorld one;
    one.Start({{"Zoe", FrameWorld::Ids(2)}}, "Zoe");
    EXPECT_EQ(one.frame->dlgBar(), nullptr);
    EXPECT_EQ(one.frame->userCombo(), nullptr);
    EXPECT_TRUE(one.frame->toolBar()->isVisible());
  }
  FrameWorld two;
  two.Start({{"Zoe", FrameWorld::Ids(2)}, {"Adam", FrameWorld::Ids(3)}}, "Zoe");
  ASSERT_NE(two.frame->userCombo(), nullptr);
  QComboBox& combo = *two.frame->userCombo();
  ASSERT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("Adam"));
  // The item data is the user's position in the library's order, not in the sorted list: Adam was
  // given second, so he carries 1 although he is shown first.
  EXPECT_EQ(combo.itemData(0).toInt(), 1);
  EXPECT_EQ(combo.itemText(1), QStringLiteral("Zoe"));
  EXPECT_EQ(combo.itemData(1).toInt(), 0);
  EXPECT_EQ(combo.currentText(), QStringLiteral("Zoe"));
  EXPECT_TRUE(two.frame->dlgBar()->isVisible());
  const auto* label = two.frame->dlgBar()->findChild<QLabel*>(QStringLiteral("userLabel"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("For &User:"));
}

TEST(MainFrame, UserListSortsWithoutRegardToCase) {
  FrameWorld w;
  w.Start({{"bob", FrameWorld::Ids(1)}, {"Alice", FrameWorld::Ids(1)}, {"carol", FrameWorld::Ids(1)},
           {"alan", FrameWorld::Ids(1)}, {"Dora", {}}},
          "carol");
  QComboBox& combo = *w.frame->userCombo();
  const QStringList names = {"alan", "Alice", "bob", "carol"};
  // Positions in the order given to Start: bob 0, Alice 1, carol 2, alan 3. A sort that minded
  // case would put Alice before alan.
  const int data[] = {3, 1, 0, 2};
  ASSERT_EQ(combo.count(), 4);  // Dora has no note file
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(combo.itemText(i), names[i]);
    EXPECT_EQ(combo.itemData(i).toInt(), data[i]);
  }
  // The selection stayed on carol while alan was sorted in before it.
  EXPECT_EQ(combo.currentText(), QStringLiteral("carol"));
}

TEST(MainFrame, NoUserSelectedWhenNoPathMatches) {
  FrameWorld w;
  // The last HotSync was of a user whose file is not among the list's.
  w.world.writeUsers({{"Zoe", true}, {"Adam", true}});
  // The start-up steps are done by hand because Start writes the registry for a user by name,
  // while this case needs a path that belongs to neither user.
  w.world.writeRegistry({w.world.dir / "elsewhere.pdb", w.world.home(), AppWorld::kDir, AppWorld::kFile});
  w.world.app.InitInstanceBeforeWindow();
  // Declared after the world, so the frame is destroyed before the app it refers to.
  CMainFrame frame(w.world.app);
  frame.LoadFrame();
  ASSERT_NE(frame.userCombo(), nullptr);
  EXPECT_EQ(frame.userCombo()->currentIndex(), -1);
}

TEST(MainFrame, UserSwitchLoadsTheChosenUsersNotes) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(12)}, {"Adam", FrameWorld::Ids(3, 5)}}, "Zoe");
  CVobixViewerApp& app = w.world.app;
  // Ids(3, 5) gives Adam the records 5, 6 and 7, so record 7 sits at his index 2. Landing on index
  // 0 below shows that a switch starts at the first note and does not look for the same record id.
  app.SelectNote(6);  // record id 7, which Adam's file holds too
  QComboBox& combo = *w.frame->userCombo();
  // Changing the combo's index is all that starts the switch; the test calls no load itself.
  combo.setCurrentIndex(combo.findText(QStringLiteral("Adam")));
  EXPECT_EQ(app.GetCurrentFile(), w.world.noteFile("Adam"));
  EXPECT_EQ(app.NoteCount(), 3);
  EXPECT_EQ(app.CurrentNoteIndex(), 0);
  EXPECT_EQ(PaneText(*w.frame), QStringLiteral(" Note 1 Of 3 "));
  EXPECT_TRUE(w.world.messages.messages().empty());
  EXPECT_TRUE(w.frame->view()->lastFit().has_value());

  // A file with notes too old for the viewer: the message, then the first
  // note that loaded.
  writer::NoteDb mixed;
  mixed.record(writer::Record(1).body(writer::Body(31).line(1, 1, 2, 2)));
  mixed.record(writer::Record(2).body(writer::Body(32).line(1, 1, 2, 2)));
  ASSERT_TRUE(AppWorld::writeDb(w.world.noteFile("Zoe"), mixed));
  combo.setCurrentIndex(combo.findText(QStringLiteral("Zoe")));
  ASSERT_EQ(w.world.messages.messages().size(), 1u);
  EXPECT_EQ(w.world.messages.messages()[0], LoadStatusText(LOAD_TOO_OLD));
  // One of the two records loads, so the message does not stop the rest of the file from being
  // shown.
  EXPECT_EQ(app.NoteCount(), 1);
  EXPECT_EQ(app.CurrentNoteIndex(), 0);

  // A user whose file has gone: the open message and a blank view.
  w.world.messages.clear();
  std::filesystem::remove(w.world.noteFile("Adam"));
  // The combo stands on Zoe at this point, so choosing Adam is a real change of index; setting the
  // index it already has would emit no signal.
  combo.setCurrentIndex(combo.findText(QStringLiteral("Adam")));
  ASSERT_EQ(w.world.messages.messages().size(), 1u);
  EXPECT_NE(w.world.messages.messages()[0].find("Cannot Open"), std::string::npos);
  EXPECT_EQ(app.CurrentNoteIndex(), -1);
  EXPECT_FALSE(w.frame->view()->lastFit().has_value());
}

// A HotSync that removes the note on show: under the message that says so,
// the view and the note pane both show the first note already.
TEST(MainFrame, UnderTheDeletedMessageThePaneShowsTheNoteOnShow) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(8)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CVobixViewerApp& app = w.world.app;
  app.SelectNote(4);
  w.frame->UpdateCommandStates();
  ASSERT_EQ(w.frame->notePane()->text(), QStringLiteral(" Note 5 Of 8 "));

  // What the window shows at the moment the message would open.
  struct Spy final : MainWindow {
    // Stands in for the frame as the app's main window: it passes each repaint on to the real
    // frame, then notes the pane's text and how many messages had been collected by then.
    Spy(CMainFrame& f, const CollectingMessageSink& m) : frame(f), messages(m) {}
    void RepaintNow() override {
      frame.RepaintNow();
      pane = frame.notePane()->text();
      shown = messages.messages().size();
    }
    CMainFrame& frame;
    const CollectingMessageSink& messages;
    QString pane;
    // Starts at a value no run would reach, so the check for 0 fails if the app never asks for a
    // repaint.
    std::size_t shown = 99;
  } spy(*w.frame, w.world.messages);
  app.SetMainWindow(&spy);
  // Ids(7, 10) gives records 10 to 16, so record 5, the one on show, is gone, and the later file
  // time marks the file as changed.
  AppWorld::writeNotes(w.world.noteFile("Zoe"), FrameWorld::Ids(7, 10), AppWorld::kT0 + 5);
  app.OnIdle(0);
  // The frame is put back before the spy goes out of scope, so the app is not left pointing at a
  // dead object.
  app.SetMainWindow(w.frame.get());
  EXPECT_EQ(spy.pane, QStringLiteral(" Note 1 Of 7 "));
  EXPECT_EQ(spy.shown, 0u) << "the pane was brought up to date before the message";
  EXPECT_EQ(w.world.messages.messages(), std::vector<std::string>{std::string(kNoteDeleted)});
}

TEST(MainFrame, DragMinimumMovesRightAndBottomEdges) {
  struct Case {
    QRect proposed;
    bool accepted;
    QRect result;
  };
  // A proposal of 340 by 344 is accepted, but anything smaller is set to 341 by 345, one more than
  // the smallest accepted size. Each dimension is handled apart: 500 by 343 keeps its width and
  // gets height 345. The left and top edges stay where they were.
  const Case cases[] = {
      {QRect(10, 20, 339, 400), false, QRect(10, 20, 341, 400)},
      {QRect(10, 20, 340, 344), true, QRect(10, 20, 340, 344)},
      {QRect(10, 20, 500, 343), false, QRect(10, 20, 500, 345)},
      {QRect(-5, 7, 100, 100), false, QRect(-5, 7, 341, 345)},
  };
  for (const Case& c : cases) {
    QRect r = c.proposed;
    EXPECT_EQ(CMainFrame::OnSizing(&r), c.accepted);
    EXPECT_EQ(r, c.result);
  }

  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(1)}}, "Zoe");
  CVobixViewerApp& app = w.world.app;
  // The width goes from 339 to 341 on the frame, while the app still holds the default size; only
  // a size that needs no correction is stored.
  w.frame->OnUserResized(QSize(339, 400));  // corrected, nothing stored
  EXPECT_EQ(app.WindowWidth(), CVobixViewerApp::kDefaultWidth);
  EXPECT_EQ(app.WindowHeight(), CVobixViewerApp::kDefaultHeight);
  EXPECT_EQ(w.frame->size(), QSize(341, 400));
  w.frame->OnUserResized(QSize(640, 480));  // kept as the size left
  EXPECT_EQ(app.WindowWidth(), 640);
  EXPECT_EQ(app.WindowHeight(), 480);
}

TEST(MainFrame, SizeSettingsOpenTheWindowAsTheyAre) {
  // The last two sizes lie below the drag minimum, which therefore applies to dragging and not to
  // a size taken from the settings.
  for (const QSize size : {QSize(341, 345), QSize(200, 200), QSize(100, 100)}) {
    AppWorld world;
    // Set before LoadFrame, which is where the frame takes its opening size from the app.
    world.app.SetWindowSize(size.width(), size.height());
    CMainFrame frame(world.app);
    frame.LoadFrame();
    EXPECT_EQ(frame.size(), size);
  }
}

TEST(MainFrame, MenuToolbarAndPromptsComeFromTheTable) {
  AppWorld world;
  CMainFrame frame(world.app);
  frame.LoadFrame();
  QStringList menus;
  for (QAction* a : frame.menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Notes", "&Help"}));
  const QList<QAction*> edit = frame.menuBar()->actions()[1]->menu()->actions();
  ASSERT_EQ(edit.size(), 2);
  EXPECT_TRUE(edit[0]->isSeparator());
  EXPECT_EQ(edit[1]->text(), QStringLiteral("&Copy\tCtrl+C"));
  // The leading separator is drawn, not collapsed away as menus do by default.
  QMenu* editMenu = frame.menuBar()->actions()[1]->menu();
  // A collapsed separator would have no height, so a positive one, ending above Copy, shows that
  // it takes up a row of its own.
  EXPECT_GT(editMenu->actionGeometry(edit[0]).height(), 0);
  EXPECT_LT(editMenu->actionGeometry(edit[0]).bottom(), editMenu->actionGeometry(edit[1]).top());

  QStringList tips;
  // Separators are written as a bar, so one comparison covers the buttons, their order and their
  // grouping.
  for (QAction* a : frame.toolBar()->actions()) tips << (a->isSeparator() ? QStringLiteral("|") : a->toolTip());
  EXPECT_EQ(tips, (QStringList{"Save to file", "Print", "|", "Copy", "|", "Overview", "|", "First", "Prev", "Next",
                               "Last"}));
  EXPECT_EQ(frame.action(ID_NOTES_NEXT)->statusTip(), QStringLiteral("Go to next note"));
  EXPECT_EQ(frame.action(ID_EDIT_COPY)->statusTip(),
            QStringLiteral("Copy the current note and put it on the Clipboard"));
  for (QAction* a : frame.toolBar()->actions()) {
    if (!a->isSeparator()) {
      EXPECT_FALSE(a->icon().isNull()) << a->toolTip().toStdString();
    }
  }
  EXPECT_EQ(frame.windowTitle(), QStringLiteral("Vobix! Viewer"));

  // View > Toolbar and Status Bar hide and show their bars, with check marks.
  frame.show();
  frame.UpdateCommandStates();
  EXPECT_TRUE(frame.action(ID_VIEW_TOOLBAR)->isChecked());
  frame.action(ID_VIEW_TOOLBAR)->trigger();
  EXPECT_FALSE(frame.toolBar()->isVisible());
  // Read straight after the trigger with no further UpdateCommandStates, so the command must bring
  // its own check mark up to date.
  EXPECT_FALSE(frame.action(ID_VIEW_TOOLBAR)->isChecked());
  frame.action(ID_VIEW_STATUS_BAR)->trigger();
  EXPECT_FALSE(frame.action(ID_VIEW_STATUS_BAR)->isChecked());
}

}  // namespace
}  // namespace vobix
