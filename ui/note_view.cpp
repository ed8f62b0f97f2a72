#include "ui/note_view.h"

#include <QPainter>
#include <QPalette>
#include <QtMath>

#include "app/vobix_viewer_app.h"
#include "bitmap/vobix_bitmap.h"
#include "render/dib_stretch.h"
#include "render/painter_device_context.h"

namespace vobix {

CNoteView::CNoteView(CVobixViewerApp& app, QWidget* parent) : QWidget(parent), m_app(app) {
  // The system window colour as background, the arrow cursor, and the focus
  // the frame hands on.
  setBackgroundRole(QPalette::Base);
  setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Every paint erases and redraws the whole area itself, leaving out the
  // part a bitmap is about to cover: no pixel is written twice.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent, true);
}

QSize CNoteView::deviceClientSize() const {
  const qreal dpr = devicePixelRatioF();
  return QSize(qRound(width() * dpr), qRound(height() * dpr));
}

void CNoteView::paintEvent(QPaintEvent*) {
  m_lastFit.reset();
  // The DIBs planned ahead of the drawing, held until it is done.
  std::vector<HeldDib> held;
  QPainter painter(this);
  PainterDeviceContext dc(painter);
  // The erase, the ring and the bitmap in one sweep down the backing store.
  dc.GatherWrites();
  const QColor background = palette().color(QPalette::Base);
  CVobixNote* const shown = m_app.IsFound() ? m_app.CurrentNote() : nullptr;
  const bool drawing = shown != nullptr;
  const QSize client = deviceClientSize();
  const std::optional<NoteFit> fit =
      drawing ? FitNoteToClient(client.width(), client.height()) : std::nullopt;
  if (!fit) {
    dc.FillExcept(background, QRect());
    if (!drawing) {
      // The erase is written before the painter draws on top of it.
      dc.Flush();
      DrawOpenHint(painter);
    }
    return;
  }
  CVobixNote& note = *shown;
  const int s = fit->scale;
  dc.FillExcept(background, CoversDrawingArea(dc, note, *fit, held)
                                ? QRect(fit->x, fit->y, kNoteWidth * s, kNoteHeight * s)
                                : QRect());
  note.Draw(dc, fit->x, fit->y, s);
  m_lastFit = fit;
}

void CNoteView::DrawOpenHint(QPainter& painter) const {
  // In the middle, in the colour of secondary text; where the view is
  // narrower than the line, it wraps between words onto more lines.
  const QString hint = QString::fromLatin1(kOpenHint);
  const QRect area = rect().adjusted(4, 0, -4, 0);
  painter.setPen(palette().color(QPalette::PlaceholderText));
  painter.setFont(font());
  painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, hint);
}

bool CNoteView::CoversDrawingArea(PainterDeviceContext& dc, const CVobixNote& note, const NoteFit& fit,
                                  std::vector<HeldDib>& held) {
  const int s = fit.scale;
  const PixelRect area{0, 0, kNoteWidth * s, kNoteHeight * s};
  for (const auto& element : note.m_elements) {
    if (!element || !element->IsKindOf<CVobixBitmap>()) continue;
    const auto& bitmap = static_cast<const CVobixBitmap&>(*element);
    if (bitmap.m_width < kNoteWidth || bitmap.m_height < kNoteHeight) continue;
    // The same DIB the note's drawing takes, so that the plan is found.
    HeldDib dib = dc.DibToDraw(bitmap);
    if (!dib) continue;
    // Planned as CVobixNote::Draw stretches it: every pixel of the area must
    // come from the bitmap.
    const DibStretcher* plan = dc.PlanStretch(fit.x, fit.y, s * bitmap.m_width, s * bitmap.m_height, 0, 0,
                                              bitmap.m_width, bitmap.m_height, dib.bits(), *dib.info());
    held.push_back(std::move(dib));
    if (plan != nullptr && plan->Covers(area)) return true;
  }
  return false;
}

}  // namespace vobix
