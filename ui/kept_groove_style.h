#pragma once

#include <QImage>
#include <array>
#include <cstddef>
#include <QPalette>
#include <QProxyStyle>
#include <QSize>
#include <QStyleOptionSlider>

// The style of the overview's scroll bar: the desktop's own style, except
// that the bar's groove is drawn once and kept, and only the parts on it
// (the slider, the arrow buttons, the page areas of styles that draw them)
// are drawn again at each paint. The groove runs the whole height of the
// view; its shaded fills are the costliest part of a paint, while a Page
// Down moves only the slider. The kept groove is drawn again whenever
// anything that could change it changes: the bar's size, its state, which
// part is hovered or pressed, the palette, the screen's scale, whether the
// slider stands at either end. The bar is drawn on the window's background.

namespace vobix {

class CKeptGrooveStyle final : public QProxyStyle {
  Q_OBJECT

 public:
  // Over a style of the application's kind.
  CKeptGrooveStyle();

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;
  // A scroll bar in this style paints every pixel of itself: Qt need not
  // paint what lies beneath it first.
  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  using QProxyStyle::polish;
  using QProxyStyle::unpolish;

 private:
  struct Key {
    QSize size;
    qreal dpr = 0;
    int state = 0;
    int active = 0;
    qint64 palette = 0;
    int direction = 0;
    int orientation = 0;
    bool atMinimum = false;
    bool atMaximum = false;
    bool operator==(const Key&) const = default;
  };

  // The groove's image for this option and device.
  const QImage& Groove(const QStyleOptionSlider& bar, qreal dpr, const QWidget* widget) const;

  // A few looks kept (the slider at the top, between, at the bottom), the
  // oldest replaced first.
  struct Kept {
    Key key;
    QImage image;
  };
  mutable std::array<Kept, 3> m_kept;
  mutable std::size_t m_next = 0;
};

}  // namespace vobix
