#include "ui/overview_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>

#include "app/vobix_viewer_app.h"
#include "notedb/vobix_note.h"
#include "render/painter_device_context.h"

namespace vobix {

COverviewView::COverviewView(CVobixViewerApp& app, QWidget* parent) : QAbstractScrollArea(parent), m_app(app) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
}

int COverviewView::cellScale() const { return std::max(1, qRound(devicePixelRatioF())); }

QPoint COverviewView::DevicePoint(QPointF logical) const {
  const qreal dpr = devicePixelRatioF();
  return QPoint(qFloor(logical.x() * dpr), qFloor(logical.y() * dpr));
}

int COverviewView::CaptionHeight() const {
  return qCeil((fontMetrics().height() + 2) * devicePixelRatioF());
}

OverviewGrid COverviewView::grid() const {
  const int width = qRound(viewport()->width() * devicePixelRatioF());
  return OverviewGrid(m_app.NoteCount(), cellScale(), width, CaptionHeight());
}

void COverviewView::UpdateScrollRange() {
  // The scroll bar counts device pixels.
  const OverviewGrid g = grid();
  const int page = qRound(viewport()->height() * devicePixelRatioF());
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, std::max(0, g.contentHeight() - page));
  bar->setPageStep(std::max(1, page));
  // A notch of the wheel (three steps) scrolls a row.
  bar->setSingleStep(std::max(1, g.rowPitch() / 3));
}

void COverviewView::NotesChanged() {
  UpdateScrollRange();
  viewport()->update();
}

void COverviewView::ShowMark() {
  UpdateScrollRange();
  const int index = m_app.CurrentNoteIndex();
  const OverviewGrid g = grid();
  if (index < 0 || index >= g.count()) return;
  const QRect cell = g.cellRect(index);
  const int page = qRound(viewport()->height() * devicePixelRatioF());
  QScrollBar* bar = verticalScrollBar();
  if (cell.top() < bar->value()) {
    bar->setValue(cell.top() - g.scale() * 6);
  } else if (cell.bottom() >= bar->value() + page) {
    bar->setValue(cell.bottom() + 1 + g.scale() * 6 - page);
  }
}

void COverviewView::Mark(int index) {
  if (index < 0 || index >= m_app.NoteCount()) return;
  if (index != m_app.CurrentNoteIndex()) m_app.SelectNote(index);
  ShowMark();
  viewport()->update();
  emit markMoved();
}

void COverviewView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

void COverviewView::scrollContentsBy(int, int) { viewport()->update(); }

// --- Keys and the mouse -------------------------------------------------------

bool COverviewView::OwnKey(const QKeyEvent& key) {
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  if (modifiers != Qt::NoModifier) return false;
  switch (key.key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape: case Qt::Key_G:
      return true;
    default:
      return false;
  }
}

bool COverviewView::event(QEvent* event) {
  // The window's shortcuts for these keys step through the notes one by
  // one; here the overview moves its mark instead.
  if (event->type() == QEvent::ShortcutOverride && OwnKey(*static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QAbstractScrollArea::event(event);
}

int COverviewView::MarkAfterKey(int key, const OverviewGrid& g) const {
  const int count = g.count();
  const int mark = m_app.CurrentNoteIndex();
  if (count == 0) return -1;
  if (mark < 0) return 0;
  const int columns = g.columns();
  const int page = g.rowsPerPage(qRound(viewport()->height() * devicePixelRatioF())) * columns;
  switch (key) {
    case Qt::Key_Left: return std::max(0, mark - 1);
    case Qt::Key_Right: return std::min(count - 1, mark + 1);
    case Qt::Key_Up: return mark >= columns ? mark - columns : mark;
    // Down from a row above a shorter last row lands on the last note.
    case Qt::Key_Down: return mark / columns + 1 < g.rows() ? std::min(count - 1, mark + columns) : mark;
    case Qt::Key_Home: return 0;
    case Qt::Key_End: return count - 1;
    case Qt::Key_PageUp: return std::max(mark % columns, mark - page);
    case Qt::Key_PageDown: return std::min(count - 1, mark + page);
    default: return -1;
  }
}

void COverviewView::keyPressEvent(QKeyEvent* event) {
  if (!OwnKey(*event)) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_G) {
    emit closeRequested();
    return;
  }
  const OverviewGrid g = grid();
  const int to = MarkAfterKey(key, g);
  if (to < 0) return;
  if (key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
    // The page turns with the mark: the same place on the next screen.
    const int rows = (to / g.columns()) - (std::max(0, m_app.CurrentNoteIndex()) / g.columns());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + rows * g.rowPitch());
  }
  Mark(to);
}

void COverviewView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const QPoint at = DevicePoint(event->position()) + QPoint(0, verticalScrollBar()->value());
  Mark(grid().indexAt(at));
}

void COverviewView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = DevicePoint(event->position()) + QPoint(0, verticalScrollBar()->value());
  const int index = grid().indexAt(at);
  if (index < 0) return;
  Mark(index);
  emit closeRequested();
}

// --- Painting ------------------------------------------------------------------

void COverviewView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const OverviewGrid g = grid();
  const int top = verticalScrollBar()->value();
  const QSize device(qCeil(viewport()->width() * devicePixelRatioF()), qCeil(viewport()->height() * devicePixelRatioF()));
  const std::pair<int, int> range = m_app.IsFound() ? g.visibleRange(top, device.height()) : std::pair{0, 0};
  {
    PainterDeviceContext dc(painter);
    dc.FillExcept(palette().color(QPalette::Base), QRect());
    for (int i = range.first; i < range.second; ++i) PaintCell(painter, dc, g, i, top);
  }
  PaintCaptions(painter, g, range, top);
}

void COverviewView::PaintCell(QPainter& painter, PainterDeviceContext& dc, const OverviewGrid& g, int index,
                              int top) {
  CVobixNote* note = m_app.NoteAt(index);
  if (note == nullptr) return;
  const QPoint shift(0, -top);
  // In device pixels (the device context's painter state): the mark's band,
  // the note's area on the background the note view gives it, the note.
  if (index == m_app.CurrentNoteIndex()) {
    painter.fillRect(g.cellRect(index).translated(shift), palette().color(QPalette::Highlight));
  }
  painter.fillRect(g.noteRect(index).translated(shift), palette().color(QPalette::Base));
  const QPoint origin = g.noteOrigin(index) + shift;
  note->Draw(dc, origin.x(), origin.y(), g.scale());
}

void COverviewView::PaintCaptions(QPainter& painter, const OverviewGrid& g, std::pair<int, int> range, int top) {
  const qreal dpr = devicePixelRatioF();
  for (int i = range.first; i < range.second; ++i) {
    const QRect device = g.captionRect(i).translated(0, -top);
    const QRectF logical(device.left() / dpr, device.top() / dpr, device.width() / dpr, device.height() / dpr);
    const bool marked = i == m_app.CurrentNoteIndex();
    painter.setPen(palette().color(marked ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(logical, Qt::AlignHCenter | Qt::AlignTop, QString::number(i + 1));
  }
}

}  // namespace vobix
