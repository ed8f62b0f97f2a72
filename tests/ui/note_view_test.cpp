// The note view's screen fit and centring, the message boxes, and the idle
// wiring that runs the change watch.

#include <QAbstractButton>
#include <QBackingStore>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/vobix_viewer_app.h"
#include "render/painter_device_context.h"
#include "tests/ui/frame_fixture.h"
#include "ui/idle_driver.h"
#include "ui/message_box_sink.h"
#include "ui/note_view.h"

namespace vobix {
namespace {

using vobix::testing::AppWorld;
using vobix::testing::FrameWorld;

constexpr QRgb kBlack = 0xFF000000u;

// Runs an event loop, as the application does, for ms milliseconds.
void RunLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.writeUsers({{"Zoe", true}});
    world.writeRegistryFor("Zoe");
    world.app.InitInstanceBeforeWindow();
    ASSERT_EQ(world.app.NoteCount(), 1);
  }
  // Paints the view at this client size and returns what it shows.
  QImage Paint(CNoteView& view, int w, int h) {
    view.resize(w, h);
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  AppWorld world;
};

TEST_F(ViewTest, FitAndCentringForClientSizes) {
  CNoteView view(world.app, nullptr);
  struct Case {
    int w, h;
    std::optional<NoteFit> fit;
  };
  const Case cases[] = {
      {163, 147, NoteFit{1, 1, 11}}, {162, 500, std::nullopt}, {163, 146, std::nullopt},
      {330, 300, NoteFit{2, 5, 26}}, {500, 290, NoteFit{1, 170, 83}}, {1000, 1000, NoteFit{6, 20, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    const QImage img = Paint(view, c.w, c.h);
    EXPECT_EQ(view.lastFit(), c.fit);
    if (!c.fit) {
      // Blank: nothing black anywhere.
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ASSERT_NE(img.pixel(x, y), kBlack) << x << "," << y;
      continue;
    }
    const int s = c.fit->scale;
    const int l = c.fit->x - 1, t = c.fit->y - 1, r = c.fit->x + 160 * s, b = c.fit->y + 124 * s;
    for (const QPoint p : {QPoint(l, t), QPoint(r, t), QPoint(l, b), QPoint(r, b)}) {
      EXPECT_EQ(img.pixel(p), kBlack) << p.x() << "," << p.y();
    }
    EXPECT_NE(img.pixel(l - (l > 0 ? 1 : 0), t - 1), kBlack);
  }
  // The Part's first case exactly: corners (0, 10) and (161, 135).
  const QImage smallest = Paint(view, 163, 147);
  EXPECT_EQ(smallest.pixel(0, 10), kBlack);
  EXPECT_EQ(smallest.pixel(161, 135), kBlack);
  EXPECT_NE(smallest.pixel(162, 135), kBlack);
}

TEST_F(ViewTest, BlankWithoutLocationOrCurrentNote) {
  CNoteView view(world.app, nullptr);
  Paint(view, 400, 400);
  EXPECT_TRUE(view.lastFit().has_value());
  CVobixViewerAppTestAccess::SetFound(world.app, false);
  Paint(view, 400, 400);
  EXPECT_FALSE(view.lastFit().has_value());
  CVobixViewerAppTestAccess::SetFound(world.app, true);
  world.app.SelectNote(-1);
  Paint(view, 400, 400);
  EXPECT_FALSE(view.lastFit().has_value());
  // An index past the store shows nothing rather than reading past it.
  CVobixViewerAppTestAccess::SetCurrentNote(world.app, 5);
  Paint(view, 400, 400);
  EXPECT_FALSE(view.lastFit().has_value());
}

TEST_F(ViewTest, TheOpenHintWrapsWhereTheViewIsNarrow) {
  // With no note on show, the hint: in a view narrower than its one line (a
  // large desktop font at the default width), it wraps onto more lines, and
  // no line runs into the edges.
  world.app.SelectNote(-1);
  CNoteView view(world.app, nullptr);
  QFont large = view.font();
  large.setPixelSize(20);
  view.setFont(large);
  const int width = 337;
  ASSERT_GT(QFontMetrics(large).horizontalAdvance(QString::fromLatin1(kOpenHint)), width - 8);
  const QImage img = Paint(view, width, 260);
  const QRgb base = view.palette().color(QPalette::Base).rgb();
  int bands = 0;
  bool inked = false;
  for (int y = 0; y < img.height(); ++y) {
    bool row = false;
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixel(x, y) == base) continue;
      row = true;
      ASSERT_GE(x, 2) << "ink at the left edge, row " << y;
      ASSERT_LT(x, img.width() - 2) << "ink at the right edge, row " << y;
    }
    if (row && !inked) ++bands;
    inked = row;
  }
  EXPECT_GE(bands, 2) << "the hint is on one line";
}

TEST(NoteView, ErasesWhatTheNextNoteDoesNotCover) {
  // Note 1's bitmap covers the drawing area, so the view leaves it out of
  // the erase; note 2's small bitmap does not, so nothing of note 1 may stay.
  AppWorld world;
  world.writeUsers({{"Zoe", true}});
  writer::NoteDb db;
  db.record(writer::Record(1).body(writer::Body().picture(writer::Picture(160, 124, 2, 3))));
  db.record(writer::Record(2).body(writer::Body().picture(writer::Picture(40, 20, 2, 3))));
  ASSERT_TRUE(AppWorld::writeDb(world.noteFile("Zoe"), db));
  world.writeRegistryFor("Zoe");
  world.app.InitInstanceBeforeWindow();
  ASSERT_EQ(world.app.NoteCount(), 2);
  {
    QImage device(400, 400, QImage::Format_RGB32);
    QPainter painter(&device);
    PainterDeviceContext dc(painter);
    const std::optional<NoteFit> fit = FitNoteToClient(400, 400);
    ASSERT_TRUE(fit);
    std::vector<HeldDib> held;
    const auto& notes = CVobixViewerAppTestAccess::Database(world.app).m_notes;
    EXPECT_TRUE(CNoteView::CoversDrawingArea(dc, *notes[0], *fit, held));
    EXPECT_FALSE(CNoteView::CoversDrawingArea(dc, *notes[1], *fit, held));
  }

  CNoteView view(world.app, nullptr);
  view.resize(400, 400);
  view.show();
  QImage first = view.grab().toImage();
  const QPoint inside(view.lastFit()->x + 100, view.lastFit()->y + 100);
  const QRgb ink = first.pixel(inside);
  EXPECT_NE(ink, qRgb(255, 255, 255));
  world.app.SelectNote(1);
  view.repaint();
  const QImage second = view.grab().toImage();
  EXPECT_EQ(second.pixel(inside), view.palette().color(QPalette::Base).rgb());
  EXPECT_EQ(second.pixel(view.lastFit()->x, view.lastFit()->y), ink);
}

TEST(NoteView, PartialRepaintsWriteOnlyTheirRegionOfTheBackingStore) {
  // The view at an odd place inside its window, painted through the window's
  // backing store. After a full paint is known (through grab(), which paints
  // into a pixmap), the store is filled with a sentinel and only part of the
  // view repainted: inside that part the store shows what the full paint
  // showed, outside it the sentinel stays, for notes at every depth and one
  // whose bitmap leaves the drawing area partly uncovered.
  constexpr QRgb kSentinel = 0xFF3A7F21u;
  AppWorld world;
  world.writeUsers({{"Zoe", true}});
  writer::NoteDb db;
  int id = 1;
  for (const int depth : {1, 2, 4, 8}) {
    db.record(writer::Record(id++).body(writer::Body().picture(writer::TestPicture(160, 124, depth, 5))));
  }
  db.record(writer::Record(id++).body(writer::Body().picture(writer::TestPicture(61, 37, 2, 1))));
  ASSERT_TRUE(AppWorld::writeDb(world.noteFile("Zoe"), db));
  world.writeRegistryFor("Zoe");
  world.app.InitInstanceBeforeWindow();
  ASSERT_EQ(world.app.NoteCount(), 5);

  QWidget window;
  window.resize(760, 620);
  CNoteView view(world.app, &window);
  view.setGeometry(7, 13, 741, 597);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QPaintDevice* device = window.backingStore()->paintDevice();
  ASSERT_TRUE(device != nullptr && device->devType() == QInternal::Image);
  QImage& store = *static_cast<QImage*>(device);

  const QRegion parts[] = {
      QRegion(view.rect()),
      QRegion(33, 41, 207, 1),
      QRegion(0, 0, 741, 30) + QRegion(101, 150, 333, 77) + QRegion(500, 90, 1, 400),
      QRegion(12, 140, 61, 300),
  };
  for (int note = 0; note < world.app.NoteCount(); ++note) {
    world.app.SelectNote(note);
    const QImage full = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(view.lastFit().has_value());
    for (const QRegion& part : parts) {
      SCOPED_TRACE(::testing::Message() << "note " << note << ", part " << part.boundingRect().x() << ","
                                        << part.boundingRect().y() << " of " << part.rectCount());
      store.fill(kSentinel);
      view.repaint(part);
      const QRegion inStore = part.translated(view.pos());
      for (int y = 0; y < store.height(); ++y) {
        for (int x = 0; x < store.width(); ++x) {
          const QPoint p(x, y);
          const QRgb want = inStore.contains(p) ? full.pixel(p - view.pos()) : kSentinel;
          ASSERT_EQ(store.pixel(p) | 0xFF000000u, want) << x << "," << y;
        }
      }
    }
  }
}

TEST(MessageBoxSink, ModalWarningCaptionedWithOkOnly) {
  QWidget parent;
  parent.show();
  MessageBoxSink sink;
  sink.SetParent(&parent);
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QAbstractButton*> buttons;
  bool modal = false;
  QWidget* boxParent = nullptr;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->buttons();
    modal = box->isModal();
    boxParent = box->parentWidget();
    box->button(QMessageBox::Ok)->click();
  });
  sink.Show("The Vobix! database is damaged.");
  EXPECT_EQ(title, QStringLiteral("Vobix! Viewer"));
  EXPECT_EQ(text, QStringLiteral("The Vobix! database is damaged."));
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(buttons.size(), 1);
  EXPECT_TRUE(modal);
  EXPECT_EQ(boxParent, &parent);
}

TEST(IdleDriver, ReloadsWhenTheLoopIsAboutToWaitAndWatchesTheFile) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(3)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CVobixViewerApp& app = w.world.app;
  IdleDriver idle(app, w.frame.get());
  app.SelectNote(2);  // record id 3
  RunLoop(20);
  EXPECT_EQ(app.NoteCount(), 3);
  EXPECT_TRUE(idle.watcher().files().contains(QString::fromStdString(w.world.noteFile("Zoe"))));

  // A HotSync adds two notes before the one on show.
  AppWorld::writeNotes(w.world.noteFile("Zoe"), {10, 11, 1, 2, 3}, AppWorld::kT0 + 60);
  RunLoop(50);
  EXPECT_EQ(app.NoteCount(), 5);
  EXPECT_EQ(app.CurrentNoteIndex(), 4);
  EXPECT_EQ(w.frame->notePane()->text(), QStringLiteral(" Note 5 Of 5 "));
  EXPECT_TRUE(w.world.messages.messages().empty());
  // Replaced by a rename: watched again.
  EXPECT_TRUE(idle.watcher().files().contains(QString::fromStdString(w.world.noteFile("Zoe"))));

  // Nothing else wakes an idle loop: the watch on the file must, so that a
  // HotSync is seen without the user touching the window.
  QEventLoop loop;
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // only if nothing wakes it
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                   [&] {
                     if (app.NoteCount() == 2) loop.quit();
                   });
  std::thread hotSync([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Written aside, stamped, then renamed into place: written in place, the
    // truncation alone wakes the loop, the half-written file is loaded and
    // its fresh time recorded, and the older stamp put on afterwards never
    // counts as a change.
    const std::string file = w.world.noteFile("Zoe");
    AppWorld::writeNotes(file + ".part", {3, 4}, AppWorld::kT0 + 120);
    std::filesystem::rename(file + ".part", file);
  });
  QElapsedTimer elapsed;
  elapsed.start();
  loop.exec();
  hotSync.join();
  EXPECT_EQ(app.NoteCount(), 2);
  EXPECT_LT(elapsed.elapsed(), 4000);
}


TEST(IdleDriver, FirstHotSyncIsSeenWithoutInput) {
  // Nothing is known at startup, so nothing is watched; the first HotSync
  // writes the registry file and a note file and must still come up in an
  // idle window.
  AppWorld world;
  world.app.InitInstanceBeforeWindow();
  ASSERT_FALSE(world.app.IsFound());
  // A short lookout: the test need not wait out the viewer's own period.
  IdleDriver idle(world.app, nullptr, IdleDriver::kLookoutMs / 20);
  EXPECT_TRUE(idle.lookout().isActive());

  QEventLoop loop;
  QTimer::singleShot(4 * IdleDriver::kLookoutMs, &loop, &QEventLoop::quit);  // only if nothing wakes it
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                   [&] {
                     if (world.app.NoteCount() == 2) loop.quit();
                   });
  std::thread hotSync([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    world.writeUsers({{"Zoe", true}});
    AppWorld::writeNotes(world.noteFile("Zoe"), {7, 8});
    world.writeRegistryFor("Zoe");
  });
  QElapsedTimer elapsed;
  elapsed.start();
  loop.exec();
  hotSync.join();
  EXPECT_EQ(world.app.NoteCount(), 2);
  EXPECT_LT(elapsed.elapsed(), 3 * IdleDriver::kLookoutMs);
  EXPECT_FALSE(idle.lookout().isActive());  // the note file is watched now
}

TEST(IdleDriver, NoReloadWhileAModalLoopRuns) {
  // A dialog or message box runs a loop of its own while a command may hold
  // a note: a HotSync seen then would free it. The watch waits for the main
  // loop.
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(3)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CVobixViewerApp& app = w.world.app;
  IdleDriver idle(app, w.frame.get());
  int countInModal = -1;
  QEventLoop outer;
  QTimer::singleShot(10, &outer, [&] {
    AppWorld::writeNotes(w.world.noteFile("Zoe"), {1, 2, 3, 4}, AppWorld::kT0 + 60);
    QEventLoop modal;  // as QDialog::exec runs one
    QTimer::singleShot(100, &modal, &QEventLoop::quit);
    modal.exec();
    countInModal = app.NoteCount();
    QTimer::singleShot(50, &outer, &QEventLoop::quit);
  });
  outer.exec();
  EXPECT_EQ(countInModal, 3);
  EXPECT_EQ(app.NoteCount(), 4);
}

}  // namespace
}  // namespace vobix
