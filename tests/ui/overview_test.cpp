// The overview offscreen: its layout, its cells against the note view's own
// drawing, the mark under every key, the wheel and the mouse, and what a
// reload after a HotSync and a user switch leave in it.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QAccessible>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "app/app_strings.h"
#include "app/vobix_viewer_app.h"
#include "render/painter_device_context.h"
#include "tests/ui/frame_fixture.h"
#include "ui/kept_groove_style.h"
#include "ui/note_view.h"
#include "ui/overview_view.h"
#include "ui/resource.h"

namespace vobix {
namespace {

using vobix::testing::AppWorld;
using vobix::testing::FrameWorld;
namespace w = vobix::writer;

TEST(OverviewGrid, CellsRowsAndHits) {
  // Scale 1: cells of 162 + 8 by 126 + 8 + 20, 6 apart and from the edges.
  const OverviewGrid g(12, 1, 900, 20);
  EXPECT_EQ(g.columns(), 5);  // 5 * 176 - 6 + 12 <= 900 < 6 * 176 + 6
  EXPECT_EQ(g.rows(), 3);
  EXPECT_EQ(g.rowPitch(), 160);
  EXPECT_EQ(g.contentHeight(), 6 + 3 * 160);
  const int left = (900 - (5 * 176 - 6)) / 2;
  EXPECT_EQ(g.cellRect(0), QRect(left, 6, 170, 154));
  EXPECT_EQ(g.cellRect(7), QRect(left + 2 * 176, 6 + 160, 170, 154));
  EXPECT_EQ(g.noteOrigin(7), QPoint(left + 2 * 176 + 5, 6 + 160 + 5));
  EXPECT_EQ(g.noteRect(7), QRect(left + 2 * 176 + 4, 6 + 160 + 4, 162, 126));
  struct Hit {
    QPoint at;
    int index;
  };
  const Hit hits[] = {
      {{left, 6}, 0},           {{left + 169, 6 + 153}, 0}, {{left + 170, 10}, -1},  {{left - 1, 10}, -1},
      {{left + 176, 6}, 1},     {{left + 10, 6 + 2 * 160}, 10}, {{left + 2 * 176, 6 + 2 * 160}, -1},
      {{left + 10, 5}, -1},     {{left + 10, 6 + 154}, -1},
  };
  for (const Hit& h : hits) EXPECT_EQ(g.indexAt(h.at), h.index) << h.at.x() << "," << h.at.y();
  EXPECT_EQ(g.visibleRange(0, 100), std::make_pair(0, 5));
  EXPECT_EQ(g.visibleRange(150, 20), std::make_pair(0, 10));
  EXPECT_EQ(g.visibleRange(400, 1000), std::make_pair(10, 12));
  EXPECT_EQ(g.rowsPerPage(500), 3);
  EXPECT_EQ(g.rowsPerPage(100), 1);
  // Narrower than a cell: one column. Scale 2 doubles every part.
  EXPECT_EQ(OverviewGrid(3, 1, 50, 20).columns(), 1);
  EXPECT_EQ(OverviewGrid(3, 2, 2000, 40).noteRect(0).size(), QSize(322, 250));
}

TEST(OverviewScrollBar, DrawsAsItsBaseStyleWhereverTheSliderStands) {
  // The bar with the groove kept against one drawn whole by the style each
  // time: the same pixels at either end and between, after the slider moved
  // over the kept groove, and with a part under the mouse.
  CKeptGrooveStyle kept;
  QScrollBar plain(Qt::Vertical);
  QScrollBar keeping(Qt::Vertical);
  keeping.setStyle(&kept);
  std::unique_ptr<QStyle> base(QStyleFactory::create(QApplication::style()->name()));
  plain.setStyle(base.get());
  for (QScrollBar* bar : {&plain, &keeping}) {
    bar->setRange(0, 5000);
    bar->setPageStep(300);
    bar->resize(16, 400);
  }
  const auto draw = [](QScrollBar& bar) {
    QImage image(bar.size(), QImage::Format_RGB32);
    image.fill(bar.palette().color(QPalette::Window));
    bar.render(&image);
    return image;
  };
  for (const int value : {0, 2500, 17, 5000, 0}) {
    plain.setValue(value);
    keeping.setValue(value);
    EXPECT_EQ(draw(keeping), draw(plain)) << "at " << value;
  }
  for (QScrollBar* bar : {&plain, &keeping}) bar->setEnabled(false);
  EXPECT_EQ(draw(keeping), draw(plain)) << "disabled";
}

// Notes whose bitmaps are of every depth, some smaller than the note's area.
w::NoteDb PictureNotes(int count, int firstId = 1) {
  w::NoteDb db;
  for (int i = 0; i < count; ++i) {
    const int depth = 1 << (i % 4);
    const int width = i % 3 == 2 ? 100 : 160;
    db.record(w::Record(firstId + i).body(w::Body().picture(w::TestPicture(width, 124, depth, static_cast<unsigned>(i)),
                                                            w::PayloadOptions().compress(i % 2 == 1))));
  }
  return db;
}

class OverviewTest : public ::testing::Test {
 protected:
  void Start(const w::NoteDb& notes, int width = 900, int height = 700) {
    world.world.writeUsers({{"Zoe", true}, {"Adam", true}});
    ASSERT_TRUE(AppWorld::writeDb(world.world.noteFile("Zoe"), notes));
    AppWorld::writeDb(world.world.noteFile("Adam"), PictureNotes(3, 100));
    world.world.writeRegistryFor("Zoe");
    app().InitInstanceBeforeWindow();
    world.frame = std::make_unique<CMainFrame>(app());
    app().SetMainWindow(world.frame.get());
    world.frame->LoadFrame();
    world.frame->resize(width, height);
    world.frame->show();
    world.frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.frame.get()));
    Key(Qt::Key_G);
    ASSERT_TRUE(frame().OverviewShown());
  }
  CVobixViewerApp& app() { return world.world.app; }
  CMainFrame& frame() { return *world.frame; }
  COverviewView& overview() { return *frame().overview(); }
  int scroll() { return overview().verticalScrollBar()->value(); }
  // A key as the user types it: to the widget with the focus, through the
  // window's shortcuts.
  void Key(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : world.frame.get(), key);
  }
  QString Pane() {
    frame().UpdateCommandStates();
    return frame().notePane()->text();
  }
  // A point of cell i in the viewport's (logical) coordinates.
  QPoint CellPoint(int i) {
    const QRect cell = overview().grid().cellRect(i).translated(0, -scroll());
    return cell.center();
  }

  FrameWorld world;
};

TEST_F(OverviewTest, CellsAreTheNoteViewsDrawingAtScaleOne) {
  Start(PictureNotes(12));
  const OverviewGrid g = overview().grid();
  ASSERT_EQ(g.scale(), 1);
  const QImage shown = overview().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QColor base = overview().palette().color(QPalette::Base);
  const auto range = g.visibleRange(0, shown.height());
  ASSERT_GE(range.second, 10);
  for (int i = range.first; i < range.second; ++i) {
    const QRect cell = g.noteRect(i);
    if (cell.bottom() >= shown.height()) continue;
    // The note as the note view draws it at scale 1: its background, the
    // ring, the bitmaps.
    QImage expected(cell.size(), QImage::Format_RGB32);
    expected.fill(base);
    {
      QPainter painter(&expected);
      PainterDeviceContext dc(painter);
      app().NoteAt(i)->Draw(dc, 1, 1, 1);
    }
    EXPECT_EQ(shown.copy(cell), expected) << "cell " << i + 1;
  }
  // The mark's band in the desktop's highlight colour, around note 1 only.
  const QColor highlight = overview().palette().color(QPalette::Highlight);
  EXPECT_EQ(shown.pixelColor(g.cellRect(0).topLeft()), highlight);
  EXPECT_EQ(shown.pixelColor(g.cellRect(1).topLeft()), base);
}

// The viewport as the plain procedure paints it: the background, then each
// cell in turn (the mark's band, the note's area, the note), with the
// caption areas blanked; and the same blanking of a painted image.
QImage PlainOverview(CVobixViewerApp& app, const COverviewView& view, int top, QSize size) {
  const OverviewGrid g = view.grid();
  QImage image(size, QImage::Format_RGB32);
  image.fill(view.palette().color(QPalette::Base));
  QPainter painter(&image);
  {
    PainterDeviceContext dc(painter);
    const auto [first, end] = g.visibleRange(top, size.height());
    for (int i = first; i < end; ++i) {
      if (i == app.CurrentNoteIndex()) {
        painter.fillRect(g.cellRect(i).translated(0, -top), view.palette().color(QPalette::Highlight));
      }
      painter.fillRect(g.noteRect(i).translated(0, -top), view.palette().color(QPalette::Base));
      const QPoint origin = g.noteOrigin(i) - QPoint(0, top);
      app.NoteAt(i)->Draw(dc, origin.x(), origin.y(), g.scale());
    }
  }
  return image;
}

QImage WithoutCaptions(QImage image, const OverviewGrid& g, int top) {
  QPainter painter(&image);
  const auto [first, end] = g.visibleRange(top, image.height());
  for (int i = first; i < end; ++i) painter.fillRect(g.captionRect(i).translated(0, -top), Qt::magenta);
  return image;
}

TEST_F(OverviewTest, TheWholeViewIsThePlainDrawingOfItsCells) {
  // Every depth, plain and compressed, narrower bitmaps, a note without a
  // bitmap and one whose bitmap runs past its frame; scrolled to half a
  // row, the mark in sight.
  w::NoteDb notes = PictureNotes(30);
  notes.record(w::Record(500).body(w::Body().line(1, 2, 30, 40)));
  notes.record(w::Record(501).body(w::Body().picture(w::TestPicture(200, 140, 8, 7))));
  for (int i = 0; i < 10; ++i) notes.record(w::Record(600 + i).body(w::Body().picture(w::TestPicture(160, 124, 4, i))));
  Start(notes, 900, 700);
  const OverviewGrid g = overview().grid();
  ASSERT_EQ(g.scale(), 1);
  app().SelectNote(g.columns() + 1);
  overview().verticalScrollBar()->setValue(g.rowPitch() / 2);
  for (const int top : {g.rowPitch() / 2, g.rowPitch() * 2 + 7}) {
    overview().verticalScrollBar()->setValue(top);
    ASSERT_EQ(scroll(), top);
    const QSize size = overview().viewport()->size();
    const QImage expected = WithoutCaptions(PlainOverview(app(), overview(), top, size), g, top);
    // Into an image, as into the window's backing store, and through a
    // pixmap, as a grab paints.
    QImage direct(size, QImage::Format_RGB32);
    overview().viewport()->render(&direct);
    EXPECT_EQ(WithoutCaptions(direct, g, top), expected) << "scrolled to " << top;
    const QImage grabbed = overview().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(WithoutCaptions(grabbed, g, top), expected) << "scrolled to " << top;
  }
}

TEST_F(OverviewTest, EitherViewIsPaintedAtOnceAtItsFullSizeWhenShown) {
  Start(PictureNotes(12));
  QApplication::processEvents();
  const QSize area = overview().size();
  ASSERT_GT(area.height(), 100);
  struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++count;
      return false;
    }
  } view, cells;
  frame().view()->installEventFilter(&view);
  overview().viewport()->installEventFilter(&cells);
  // The command shows the view at the size it fills and paints it before it
  // returns, with no event processed in between.
  frame().OnCommand(ID_VIEW_OVERVIEW);
  EXPECT_EQ(frame().view()->size(), area);
  EXPECT_EQ(view.count, 1);
  frame().OnCommand(ID_VIEW_OVERVIEW);
  EXPECT_EQ(overview().size(), area);
  EXPECT_GE(cells.count, 1);
}

TEST_F(OverviewTest, KeysMoveTheMarkAndThePaneFollows) {
  Start(PictureNotes(40), 900, 500);
  const OverviewGrid g = overview().grid();
  const int c = g.columns();
  const int page = g.rowsPerPage(overview().viewport()->height()) * c;
  ASSERT_GE(c, 3);
  struct Step {
    Qt::Key key;
    int mark;
  };
  const Step steps[] = {
      {Qt::Key_Right, 1},         {Qt::Key_Down, 1 + c},          {Qt::Key_Left, c},
      {Qt::Key_Up, 0},            {Qt::Key_Up, 0},                {Qt::Key_Left, 0},
      {Qt::Key_PageDown, page},   {Qt::Key_PageDown, 2 * page},   {Qt::Key_PageUp, page},
      {Qt::Key_End, 39},          {Qt::Key_Right, 39},            {Qt::Key_Down, 39},
      {Qt::Key_Up, 39 - c},       {Qt::Key_Home, 0},
  };
  for (const Step& s : steps) {
    Key(s.key);
    ASSERT_EQ(app().CurrentNoteIndex(), s.mark) << "after key " << s.key;
    EXPECT_EQ(Pane(), QStringLiteral(" Note %1 Of 40 ").arg(s.mark + 1));
    // The marked cell is in sight.
    const QRect cell = g.cellRect(s.mark).translated(0, -scroll());
    EXPECT_GE(cell.top(), 0) << "after key " << s.key;
    EXPECT_LE(cell.bottom(), overview().viewport()->height()) << "after key " << s.key;
  }
  Key(Qt::Key_End);
  // Down from a row above the shorter last row lands on the last note.
  if (40 % c != 0) {
    Key(Qt::Key_Up);
    const int above = app().CurrentNoteIndex();
    if (above + c > 39 && above / c + 1 < g.rows()) {
      Key(Qt::Key_Down);
      EXPECT_EQ(app().CurrentNoteIndex(), 39);
    }
  }
}

TEST_F(OverviewTest, EnterEscapeGAndDoubleClickGoBackOnTheMarkedNote) {
  Start(PictureNotes(12));
  for (Qt::Key back : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_G}) {
    if (!frame().OverviewShown()) Key(Qt::Key_G);
    ASSERT_TRUE(frame().OverviewShown());
    Key(Qt::Key_Right);
    const int marked = app().CurrentNoteIndex();
    Key(back);
    EXPECT_FALSE(frame().OverviewShown()) << back;
    EXPECT_EQ(app().CurrentNoteIndex(), marked);
    EXPECT_TRUE(frame().view()->isVisible());
    EXPECT_TRUE(frame().view()->lastFit().has_value());
    EXPECT_TRUE(frame().action(ID_VIEW_OVERVIEW)->isEnabled());
    frame().UpdateCommandStates();
    EXPECT_FALSE(frame().action(ID_VIEW_OVERVIEW)->isChecked());
  }
  // A click marks; a double click opens.
  frame().OnCommand(ID_VIEW_OVERVIEW);
  EXPECT_TRUE(frame().action(ID_VIEW_OVERVIEW)->isChecked());
  QTest::mouseClick(overview().viewport(), Qt::LeftButton, {}, CellPoint(6));
  EXPECT_EQ(app().CurrentNoteIndex(), 6);
  EXPECT_TRUE(frame().OverviewShown());
  EXPECT_EQ(Pane(), QStringLiteral(" Note 7 Of 12 "));
  QTest::mouseDClick(overview().viewport(), Qt::LeftButton, {}, CellPoint(8));
  EXPECT_FALSE(frame().OverviewShown());
  EXPECT_EQ(app().CurrentNoteIndex(), 8);
}

TEST_F(OverviewTest, TheWheelScrollsWithoutMovingTheMark) {
  Start(PictureNotes(60), 900, 500);
  const auto wheel = [this](int delta) {
    const QPoint at = overview().viewport()->rect().center();
    QWheelEvent event(at, overview().viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(overview().viewport(), &event);
  };
  wheel(-120);
  const int one = scroll();
  EXPECT_GT(one, 0);
  wheel(-120);
  EXPECT_GT(scroll(), one);
  wheel(120);
  EXPECT_EQ(scroll(), one);
  EXPECT_EQ(app().CurrentNoteIndex(), 0);
}

TEST_F(OverviewTest, ReloadKeepsTheMarkOnItsRecordAndTheScrollPosition) {
  Start(PictureNotes(60), 900, 500);
  app().SetSettleInterval(0);
  Key(Qt::Key_PageDown);
  Key(Qt::Key_PageDown);
  const int marked = app().CurrentNoteIndex();
  const std::int32_t id = app().CurrentRecordId();
  const int before = scroll();
  ASSERT_GT(before, 0);
  // Two notes added before the marked one.
  w::NoteDb grown = PictureNotes(2, 1000);
  for (int i = 0; i < 60; ++i) grown.record(w::Record(1 + i).body(w::Body().picture(w::TestPicture(160, 124, 8, 1))));
  ASSERT_TRUE(AppWorld::writeDb(world.world.noteFile("Zoe"), grown, AppWorld::kT0 + 100));
  for (int i = 0; i < 3; ++i) app().OnIdle(i % 2);
  EXPECT_EQ(app().NoteCount(), 62);
  EXPECT_EQ(app().CurrentNoteIndex(), marked + 2);
  EXPECT_EQ(app().CurrentRecordId(), id);
  EXPECT_EQ(scroll(), before);
  EXPECT_TRUE(frame().OverviewShown());
  EXPECT_TRUE(world.world.messages.messages().empty());

  // The marked note deleted: said as for the note view, the first note marked.
  ASSERT_TRUE(AppWorld::writeDb(world.world.noteFile("Zoe"), PictureNotes(5, 500), AppWorld::kT0 + 200));
  for (int i = 0; i < 3; ++i) app().OnIdle(i % 2);
  EXPECT_EQ(app().NoteCount(), 5);
  ASSERT_EQ(world.world.messages.messages().size(), 1u);
  EXPECT_EQ(world.world.messages.messages()[0], std::string(kNoteDeleted));
  EXPECT_EQ(app().CurrentNoteIndex(), 0);
  EXPECT_EQ(scroll(), 0);  // the five notes fit
  EXPECT_EQ(Pane(), QStringLiteral(" Note 1 Of 5 "));
}

TEST_F(OverviewTest, AScreenReaderSeesAListOfTheNotesWithTheMarkSelected) {
  Start(PictureNotes(12), 900, 500);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&overview());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  ASSERT_EQ(list->childCount(), 12);
  for (int i = 0; i < 12; ++i) {
    QAccessibleInterface* cell = list->child(i);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::ListItem);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Note %1").arg(i + 1));
    EXPECT_EQ(list->indexOfChild(cell), i);
    EXPECT_EQ(cell->parent(), list);
  }
  const auto marked = [list] {
    std::vector<int> selected;
    for (int i = 0; i < list->childCount(); ++i) {
      const QAccessible::State state = list->child(i)->state();
      if (state.selected) {
        selected.push_back(i);
        EXPECT_TRUE(state.focused) << i;
      } else {
        EXPECT_FALSE(state.focused) << i;
      }
    }
    return selected;
  };
  EXPECT_EQ(marked(), std::vector<int>{0});
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  EXPECT_EQ(marked(), std::vector<int>{2});
  // The cell the mouse finds is the note's.
  const QRect cell = list->child(2)->rect();
  EXPECT_EQ(list->childAt(cell.center().x(), cell.center().y()), list->child(2));
  // Fewer notes after a user switch: the list follows.
  QComboBox& combo = *frame().userCombo();
  combo.setCurrentIndex(combo.findText(QStringLiteral("Adam")));
  EXPECT_EQ(list->childCount(), 3);
  EXPECT_EQ(list->child(3), nullptr);
}

TEST_F(OverviewTest, AUserSwitchShowsTheNewUsersNotes) {
  Start(PictureNotes(60), 900, 500);
  Key(Qt::Key_End);
  ASSERT_GT(scroll(), 0);
  QComboBox& combo = *frame().userCombo();
  combo.setCurrentIndex(combo.findText(QStringLiteral("Adam")));
  EXPECT_TRUE(frame().OverviewShown());
  EXPECT_EQ(app().NoteCount(), 3);
  EXPECT_EQ(overview().grid().count(), 3);
  EXPECT_EQ(app().CurrentNoteIndex(), 0);
  EXPECT_EQ(scroll(), 0);
  EXPECT_EQ(Pane(), QStringLiteral(" Note 1 Of 3 "));
}

}  // namespace
}  // namespace vobix
