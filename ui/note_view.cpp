#include "ui/note_view.h"

#include <QPainter>
#include <QPalette>
#include <QtMath>

#include "app/vobix_viewer_app.h"
#include "render/painter_device_context.h"

namespace vobix {

CNoteView::CNoteView(CVobixViewerApp& app, QWidget* parent) : QWidget(parent), m_app(app) {
  // The system window colour as background, the arrow cursor, and the focus
  // the frame hands on.
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Every paint redraws the whole area from the converted bitmaps.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize CNoteView::deviceClientSize() const {
  const qreal dpr = devicePixelRatioF();
  return QSize(qRound(width() * dpr), qRound(height() * dpr));
}

void CNoteView::paintEvent(QPaintEvent*) {
  m_lastFit.reset();
  if (!m_app.m_bFound) return;
  const int index = m_app.m_nCurrentNote;
  // An index past the store (no note there) shows nothing rather than
  // reading past the end.
  if (index < 0 || index >= m_app.NoteCount()) return;
  const QSize client = deviceClientSize();
  const std::optional<NoteFit> fit = FitNoteToClient(client.width(), client.height());
  if (!fit) return;
  QPainter painter(this);
  PainterDeviceContext dc(painter);
  m_app.m_database.m_notes[static_cast<std::size_t>(index)]->Draw(dc, fit->x, fit->y, fit->scale);
  m_lastFit = fit;
}

}  // namespace vobix
