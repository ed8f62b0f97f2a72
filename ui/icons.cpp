/*
 * Supplies the application icon and toolbar icons that stay sharp at different screen scales.
 * BuiltInToolbarIcon wraps a picture index in an icon engine; when Qt asks for a pixmap, the
 * engine takes the fitting picture from ToolbarPicture, greys it if disabled and centres it on a
 * transparent slot. The strips are decoded once and shared by these icons.
 */
#include "ui/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <array>

namespace vobix {
namespace {

#include "ui/icons/toolbar.xpm"
#include "ui/icons/toolbar_24.xpm"
#include "ui/icons/toolbar_32.xpm"
#include "ui/icons/vobix_viewer_16.xpm"
#include "ui/icons/vobix_viewer_32.xpm"

// One row of pictures side by side; `picture` is the size of a single one and sets the step
// between them.
struct Strip {
  const char* const* xpm;
  QSize picture;
};

// Smallest first.
const std::array<Strip, 3> kStrips = {{
    {kToolbarStrip, QSize(16, 15)},
    {kToolbarStrip24, QSize(24, 24)},
    {kToolbarStrip32, QSize(32, 32)},
}};

const QImage& StripImage(std::size_t which) {
  // Decoded once; read only afterwards.
  static const std::array<QImage, 3> images = [] {
    std::array<QImage, 3> decoded;
    for (std::size_t i = 0; i < kStrips.size(); ++i) {
      decoded[i] = QImage(kStrips[i].xpm).convertToFormat(QImage::Format_ARGB32);
    }
    return decoded;
  }();
  return images[which];
}

class PixelIconEngine final : public QIconEngine {
 public:
  explicit PixelIconEngine(int index) : m_index(index) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    // The rect is in logical pixels. At a ratio of 1.5 a 16 x 16 rect asks for 24 x 24 device
    // pixels, and tagging the pixmap with the ratio makes it cover the rect without scaling.
    const qreal dpr = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap pm = pixmap(rect.size() * dpr, mode, state);
    pm.setDevicePixelRatio(dpr);
    painter->drawPixmap(rect.topLeft(), pm);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    QImage slot(size, QImage::Format_ARGB32_Premultiplied);
    // An empty size gives a null image, which cannot be painted on.
    if (slot.isNull()) return {};
    slot.fill(Qt::transparent);
    QImage picture = ToolbarPicture(m_index, size);
    if (picture.isNull()) return QPixmap::fromImage(slot);
    if (mode == QIcon::Disabled) picture = DisabledPicture(picture);
    QPainter painter(&slot);
    painter.drawImage(QPoint((size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2),
                      picture);
    painter.end();
    return QPixmap::fromImage(slot);
  }

  // The requested size is returned as it is because pixmap() pads the slot to exactly that size.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new PixelIconEngine(m_index); }
  QString key() const override { return QStringLiteral("vobix-pixel"); }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {QSize(16, 16), QSize(24, 24), QSize(32, 32)};
  }

 private:
  int m_index;
};

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  icon.addPixmap(QPixmap(kVobixViewer32));
  icon.addPixmap(QPixmap(kVobixViewer16));
  return icon;
}

QImage ToolbarPicture(int index, QSize deviceSize) {
  if (index < 0 || index >= kToolbarImageCount) return {};
  // Searches from the largest strip down, so the first fit is the best: a 20 x 20 slot passes over
  // 32 and 24 and takes 16 x 15. In the 24-pixel strip, index 3 is cut from x = 72.
  for (std::size_t i = kStrips.size(); i-- > 0;) {
    const QSize picture = kStrips[i].picture;
    if (picture.width() <= deviceSize.width() && picture.height() <= deviceSize.height()) {
      return StripImage(i).copy(index * picture.width(), 0, picture.width(), picture.height());
    }
  }
  return {};
}

QImage DisabledPicture(const QImage& picture) {
  QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < grey.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
    for (int x = 0; x < grey.width(); ++x) {
      const QRgb p = line[x];
      // Fully transparent pixels are left alone, since qRgb gives an opaque colour and would fill
      // the background.
      if (qAlpha(p) == 0) continue;
      // Dark and coloured parts one mid grey, light parts a pale one: the
      // shapes stay, the colour goes.
      line[x] = qGray(p) >= 176 ? qRgb(0xD0, 0xD0, 0xD0) : qRgb(0x90, 0x90, 0x90);
    }
  }
  return grey;
}

QIcon BuiltInToolbarIcon(int index) {
  if (index < 0 || index >= kToolbarImageCount) return QIcon();
  // The QIcon takes ownership of the engine.
  return QIcon(new PixelIconEngine(index));
}

}  // namespace vobix
