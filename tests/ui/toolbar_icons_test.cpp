// The toolbar's pictures on the screen, at the scale this process runs at
// (QT_SCALE_FACTOR: CTest runs it at 1, 1.5 and 2): each drawn pixel for
// pixel at its own size, never resampled; disabled buttons plainly unlike
// enabled ones in a light and a dark palette; the buttons raised.

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "tests/ui/frame_fixture.h"
#include "ui/commands.h"
#include "ui/icons.h"
#include "ui/resource.h"

namespace vobix {
namespace {

using testing::FrameWorld;

QImage Shot(QWidget* widget) {
  return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Where every opaque pixel of `picture` shows unchanged in `shot`.
std::optional<QPoint> Find(const QImage& shot, const QImage& picture) {
  const QImage pic = picture.convertToFormat(QImage::Format_ARGB32);
  for (int oy = 0; oy + pic.height() <= shot.height(); ++oy) {
    for (int ox = 0; ox + pic.width() <= shot.width(); ++ox) {
      bool same = true;
      for (int y = 0; same && y < pic.height(); ++y) {
        for (int x = 0; same && x < pic.width(); ++x) {
          const QRgb p = pic.pixel(x, y);
          if (qAlpha(p) == 255) same = (shot.pixel(ox + x, oy + y) | 0xFF000000u) == p;
        }
      }
      if (same) return QPoint(ox, oy);
    }
  }
  return std::nullopt;
}

int Distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

QToolButton* Button(CMainFrame& frame, int id) {
  return qobject_cast<QToolButton*>(frame.toolBar()->widgetForAction(frame.action(id)));
}

QSize DeviceIconSize(const QWidget& widget) {
  return kToolbarIconSize * widget.devicePixelRatioF();
}

QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::WindowText, Qt::white);
  p.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7F, 0x7F, 0x7F));
  return p;
}

TEST(ToolbarIcons, EachPictureIsDrawnAtItsOwnSizeNotResampled) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(3)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  const qreal dpr = w.frame->devicePixelRatioF();
  SCOPED_TRACE("device pixel ratio " + std::to_string(dpr));
  const QSize slot = DeviceIconSize(*w.frame);
  for (const CommandRow& command : CommandTable()) {
    if (command.builtInImage < 0) continue;
    SCOPED_TRACE(command.tooltip);
    QToolButton* button = Button(*w.frame, command.id);
    ASSERT_NE(button, nullptr);
    const QImage shot = Shot(button);
    ASSERT_EQ(shot.devicePixelRatio(), dpr);
    QImage picture = ToolbarPicture(command.builtInImage, slot);
    ASSERT_FALSE(picture.isNull());
    // The largest picture that fits the slot, whatever the scale.
    EXPECT_GE(picture.width() * 4, slot.width() * 3);
    if (!button->isEnabled()) picture = DisabledPicture(picture);
    EXPECT_TRUE(Find(shot, picture)) << "the picture is not on the button pixel for pixel";
    // A picture of another size resampled to the slot, as a theme icon would
    // be, is not what shows.
    const QImage other = ToolbarPicture(command.builtInImage, slot.width() >= 32 ? QSize(24, 24) : QSize(32, 32));
    QImage resampled = other.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!button->isEnabled()) resampled = DisabledPicture(resampled);
    EXPECT_FALSE(Find(shot, resampled));
  }
}

TEST(ToolbarIcons, DisabledButtonsDifferFromEnabledOnesInLightAndDarkPalettes) {
  const QPalette light = QApplication::style()->standardPalette();
  struct Case {
    const char* what;
    QPalette palette;
  } const cases[] = {{"light", light}, {"dark", DarkPalette()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QApplication::setPalette(c.palette);
    FrameWorld w;
    w.Start({{"Zoe", FrameWorld::Ids(3)}}, "Zoe");
    ASSERT_TRUE(w.ok);
    for (const int id : {ID_NOTES_FIRST, ID_NOTES_PREV}) {
      SCOPED_TRACE(id);
      QToolButton* button = Button(*w.frame, id);
      w.world.app.SelectNote(0);
      w.frame->UpdateCommandStates();
      ASSERT_FALSE(button->isEnabled());
      const QImage disabled = Shot(button);
      w.world.app.SelectNote(1);
      w.frame->UpdateCommandStates();
      ASSERT_TRUE(button->isEnabled());
      const QImage enabled = Shot(button);
      ASSERT_EQ(enabled.size(), disabled.size());

      // Where the enabled picture is, most of its pixels look clearly
      // otherwise when disabled.
      const CommandRow* command = nullptr;
      for (const CommandRow& row : CommandTable()) {
        if (row.id == id) command = &row;
      }
      ASSERT_NE(command, nullptr);
      const QImage own = ToolbarPicture(command->builtInImage, DeviceIconSize(*button));
      const std::optional<QPoint> at = Find(enabled, own);
      ASSERT_TRUE(at);
      int opaque = 0;
      int differ = 0;
      int visible = 0;
      const QRgb background = disabled.pixel(at->x(), at->y() + own.height() / 2);
      for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x) {
          if (qAlpha(own.pixel(x, y)) != 255) continue;
          ++opaque;
          const QRgb off = disabled.pixel(at->x() + x, at->y() + y);
          if (Distance(enabled.pixel(at->x() + x, at->y() + y), off) >= 96) ++differ;
          if (Distance(off, background) >= 96) ++visible;
        }
      }
      ASSERT_GT(opaque, 0);
      EXPECT_GE(differ * 10, opaque * 8) << differ << " of " << opaque << " pixels differ";
      // And the disabled picture still stands out from the button.
      EXPECT_GE(visible * 10, opaque * 5) << visible << " of " << opaque << " pixels stand out";
    }
  }
  QApplication::setPalette(light);
}

TEST(ToolbarIcons, ButtonsAreDrawnRaised) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(3)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  const QImage bar = Shot(w.frame->toolBar());
  // The bar's own colour, beyond its last button.
  QWidget* last = Button(*w.frame, ID_NOTES_LAST);
  const qreal dpr = bar.devicePixelRatio();
  const int beyond = qRound((last->geometry().right() + 4) * dpr);
  ASSERT_LT(beyond, bar.width());
  const QRgb face = bar.pixel(beyond, bar.height() / 2);
  for (const int id : {ID_FILE_SAVEBITMAP, ID_EDIT_COPY, ID_NOTES_FIRST, ID_NOTES_NEXT}) {
    SCOPED_TRACE(id);
    QToolButton* button = Button(*w.frame, id);
    EXPECT_FALSE(button->autoRaise());
    // Not under the mouse, a raised button still shows its edge all round.
    const QImage shot = Shot(button);
    int edge = 0;
    int drawn = 0;
    for (int x = 0; x < shot.width(); ++x) {
      for (const int y : {0, 1, shot.height() - 2, shot.height() - 1}) {
        ++edge;
        if (Distance(shot.pixel(x, y), face) >= 24) ++drawn;
      }
    }
    EXPECT_GE(drawn * 2, edge) << drawn << " of " << edge << " edge pixels drawn";
  }
}

}  // namespace
}  // namespace vobix

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
