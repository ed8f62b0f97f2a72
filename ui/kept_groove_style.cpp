#include "ui/kept_groove_style.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QtMath>

namespace vobix {

namespace {

// The part of a scroll bar that is kept: the groove, which spans the bar
// and does not move with its value. The style draws it first.
constexpr QStyle::SubControls kKept = QStyle::SC_ScrollBarGroove;

}  // namespace

CKeptGrooveStyle::CKeptGrooveStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void CKeptGrooveStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  if (qobject_cast<QScrollBar*>(widget) != nullptr) widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void CKeptGrooveStyle::unpolish(QWidget* widget) {
  if (qobject_cast<QScrollBar*>(widget) != nullptr) widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
  QProxyStyle::unpolish(widget);
}

const QImage& CKeptGrooveStyle::Groove(const QStyleOptionSlider& bar, qreal dpr, const QWidget* widget) const {
  const Key key{bar.rect.size(),
                dpr,
                static_cast<int>(bar.state),
                static_cast<int>(bar.activeSubControls),
                bar.palette.cacheKey(),
                static_cast<int>(bar.direction),
                static_cast<int>(bar.orientation),
                bar.sliderValue == bar.minimum,
                bar.sliderValue == bar.maximum};
  for (const Kept& kept : m_kept) {
    if (!kept.image.isNull() && kept.key == key) return kept.image;
  }
  // A new look takes the place of the oldest one kept.
  QImage& image = m_kept[m_next].image;
  m_kept[m_next].key = key;
  m_next = (m_next + 1) % m_kept.size();
  const QSize device(qCeil(bar.rect.width() * dpr), qCeil(bar.rect.height() * dpr));
  // Opaque, on the window's background as the bar would be drawn on it:
  // an opaque image is copied straight into the window.
  image = QImage(device, QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  QStyleOptionSlider still = bar;
  still.rect.moveTopLeft(QPoint(0, 0));
  still.subControls &= kKept;
  QPainter painter(&image);
  painter.fillRect(still.rect, bar.palette.brush(QPalette::Window));
  baseStyle()->drawComplexControl(CC_ScrollBar, &still, &painter, widget);
  return image;
}

void CKeptGrooveStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || bar == nullptr || painter->device() == nullptr) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  // The kept groove, then the other parts over it, as the style orders
  // them.
  painter->drawImage(bar->rect.topLeft(), Groove(*bar, painter->device()->devicePixelRatio(), widget));
  QStyleOptionSlider rest = *bar;
  rest.subControls &= ~kKept;
  if (rest.subControls != QStyle::SC_None) baseStyle()->drawComplexControl(CC_ScrollBar, &rest, painter, widget);
}

}  // namespace vobix
