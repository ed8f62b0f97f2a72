#include "ui/overview_view.h"

#include <QAccessible>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>
#include <vector>

#include "app/vobix_viewer_app.h"
#include "notedb/vobix_note.h"
#include "render/painter_device_context.h"
#include "render/pixel_fill.h"
#include "render/screen_fit.h"
#include "ui/kept_groove_style.h"
#include "ui/note_view.h"

namespace vobix {

COverviewView::COverviewView(CVobixViewerApp& app, QWidget* parent) : QAbstractScrollArea(parent), m_app(app) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
  // The bar's groove is kept from paint to paint; a Page Down moves only
  // its slider.
  auto* barStyle = new CKeptGrooveStyle();
  barStyle->setParent(this);
  verticalScrollBar()->setStyle(barStyle);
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
  emit notesCounted(noteCount());
}

int COverviewView::noteCount() const { return m_app.NoteCount(); }

int COverviewView::markedNote() const { return m_app.CurrentNoteIndex(); }

void COverviewView::TellMark() const {
  const int mark = markedNote();
  if (!QAccessible::isActive() || mark < 0 || mark >= noteCount() || isHidden()) return;
  QAccessibleEvent selected(const_cast<COverviewView*>(this), QAccessible::Selection);
  selected.setChild(mark);
  QAccessible::updateAccessibility(&selected);
  if (!hasFocus()) return;
  QAccessibleEvent focused(const_cast<COverviewView*>(this), QAccessible::Focus);
  focused.setChild(mark);
  QAccessible::updateAccessibility(&focused);
}

void COverviewView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The list has the focus through its marked note.
  TellMark();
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
  TellMark();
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
    // The background, the mark and the notes straight into the backing
    // store; the background leaves out the notes' areas, which the notes
    // cover.
    PainterDeviceContext dc(painter);
    dc.GatherWrites();
    PaintBackground(dc, g, range, top, device);
    // The bitmaps' headers, cold in the loaded file, come in together
    // rather than one miss at a time as each cell asks for them.
    for (int i = range.first; i < range.second; ++i) PrefetchHeaders(i);
    if (range.first < range.second) Prefetch(range.first);
    for (int i = range.first; i < range.second; ++i) {
      // The next cell's bitmaps come from memory while this one is drawn.
      if (i + 1 < range.second) Prefetch(i + 1);
      PaintCell(dc, g, i, top);
    }
  }
  PaintCaptions(painter, g, range, top);
}

void COverviewView::PaintBackground(PainterDeviceContext& dc, const OverviewGrid& g, std::pair<int, int> range,
                                    int top, QSize device) const {
  // Everything but the notes' own areas, which the cells paint: a band of
  // device rows per row of cells, from the end of the band above to the
  // top of the next row.
  const QColor base = palette().color(QPalette::Base);
  if (range.first >= range.second) {
    dc.FillExcept(base, QRect());
    return;
  }
  const int columns = g.columns();
  int bandTop = 0;
  for (int first = range.first; first < range.second; first += columns) {
    const int end = std::min(range.second, first + columns);
    const int bandBottom = end >= range.second ? device.height() : g.cellRect(end).top() - top;
    const QRect band(0, bandTop, device.width(), bandBottom - bandTop);
    const QRect notes = g.noteRect(first).translated(0, -top);
    dc.Fill(base, QRect(band.left(), band.top(), band.width(), notes.top() - band.top()));
    dc.Fill(base, QRect(band.left(), notes.bottom() + 1, band.width(), band.bottom() - notes.bottom()));
    // Beside the notes: the margins and the gaps between them.
    int x = band.left();
    for (int i = first; i < end; ++i) {
      const QRect note = g.noteRect(i).translated(0, -top);
      dc.Fill(base, QRect(x, notes.top(), note.left() - x, notes.height()));
      x = note.right() + 1;
    }
    dc.Fill(base, QRect(x, notes.top(), band.right() + 1 - x, notes.height()));
    bandTop = bandBottom;
  }
}

void COverviewView::PaintCell(PainterDeviceContext& dc, const OverviewGrid& g, int index, int top) {
  // In device pixels: the mark's band, the note's area on the background the
  // note view gives it (where its bitmaps leave any of it), the note.
  const QPoint shift(0, -top);
  if (index == m_app.CurrentNoteIndex()) dc.Fill(palette().color(QPalette::Highlight), g.cellRect(index).translated(shift));
  const QRect area = g.noteRect(index).translated(shift);
  CVobixNote* note = m_app.NoteAt(index);
  if (note == nullptr) {
    dc.Fill(palette().color(QPalette::Base), area);
    return;
  }
  const QPoint origin = g.noteOrigin(index) + shift;
  // The DIBs planned ahead of the drawing, held until it is done.
  std::vector<HeldDib> held;
  if (!CNoteView::CoversDrawingArea(dc, *note, NoteFit{g.scale(), origin.x(), origin.y()}, held)) {
    dc.Fill(palette().color(QPalette::Base), area);
  }
  note->Draw(dc, origin.x(), origin.y(), g.scale());
}

void COverviewView::PrefetchHeaders(int index) {
  const CVobixNote* note = m_app.NoteAt(index);
  if (note == nullptr) return;
  for (const auto& element : note->m_elements) {
    if (!element || !element->IsKindOf<CVobixBitmap>()) continue;
    const std::span<const std::uint8_t> header = static_cast<const CVobixBitmap&>(*element).StoredHeader();
    if (!header.empty()) PrefetchBytes(header.data(), header.size());
  }
}

void COverviewView::Prefetch(int index) {
  const CVobixNote* note = m_app.NoteAt(index);
  if (note == nullptr) return;
  for (const auto& element : note->m_elements) {
    if (!element || !element->IsKindOf<CVobixBitmap>()) continue;
    const HeldDib held = static_cast<const CVobixBitmap&>(*element).HoldForDrawing();
    // The first rows: the look-up asks for the rest ahead of itself.
    PrefetchBytes(held.pixels().data(), std::min<std::size_t>(held.pixels().size(), 2048));
  }
}

const std::optional<COverviewView::CaptionDigits>& COverviewView::Digits() {
  // The font as the viewport's painter draws with it (its resolution).
  const QFont font(this->font(), viewport());
  if (m_digitsFont && *m_digitsFont == font) return m_digits;
  m_digitsFont = font;
  m_digits.reset();
  CaptionDigits digits;
  digits.font = QRawFont::fromFont(font);
  if (!digits.font.isValid()) return m_digits;
  const QList<quint32> glyphs = digits.font.glyphIndexesForString(QStringLiteral("0123456789"));
  if (glyphs.size() != 10 || glyphs.contains(0u)) return m_digits;
  const QList<QPointF> advances = digits.font.advancesForGlyphIndexes(glyphs);
  for (int d = 0; d < 10; ++d) {
    digits.glyphs[static_cast<std::size_t>(d)] = glyphs[d];
    digits.advances[static_cast<std::size_t>(d)] = advances[d].x();
  }
  digits.ascent = digits.font.ascent();
  m_digits = digits;
  return m_digits;
}

void COverviewView::PlaceCaption(const CaptionDigits& digits, const QString& number, const QRectF& area,
                                 QList<quint32>& glyphs, QList<QPointF>& positions) {
  // The digits side by side, centred in the area, on the baseline of its
  // first line.
  qreal width = 0;
  for (const QChar c : number) width += digits.advances[static_cast<std::size_t>(c.unicode() - u'0')];
  qreal x = area.left() + (area.width() - width) / 2;
  for (const QChar c : number) {
    const std::size_t d = static_cast<std::size_t>(c.unicode() - u'0');
    glyphs.append(digits.glyphs[d]);
    positions.append(QPointF(x, area.top() + digits.ascent));
    x += digits.advances[d];
  }
}

void COverviewView::PaintCaptions(QPainter& painter, const OverviewGrid& g, std::pair<int, int> range, int top) {
  // Centred under the note, at the top of the caption's area: the marked
  // one in the highlight's text colour.
  const qreal dpr = devicePixelRatioF();
  const int mark = m_app.CurrentNoteIndex();
  const std::optional<CaptionDigits>& digits = Digits();
  // The glyphs of the other captions and of the marked one, each drawn as
  // one run.
  QList<quint32> glyphs[2];
  QList<QPointF> positions[2];
  if (digits && range.first < range.second) {
    // Room for every digit at once: grown a glyph at a time, the lists
    // were copied over and over.
    const qsizetype most = QString::number(range.second).size();
    glyphs[0].reserve((range.second - range.first) * most);
    positions[0].reserve((range.second - range.first) * most);
    glyphs[1].reserve(most);
    positions[1].reserve(most);
  }
  for (int i = range.first; i < range.second; ++i) {
    const QRect device = g.captionRect(i).translated(0, -top);
    const QRectF logical(device.left() / dpr, device.top() / dpr, device.width() / dpr, device.height() / dpr);
    const QString number = QString::number(i + 1);
    const bool marked = i == mark;
    if (!digits) {
      painter.setPen(palette().color(marked ? QPalette::HighlightedText : QPalette::Text));
      painter.drawText(logical, Qt::AlignHCenter | Qt::AlignTop, number);
      continue;
    }
    PlaceCaption(*digits, number, logical, glyphs[marked], positions[marked]);
  }
  for (const int marked : {0, 1}) {
    if (glyphs[marked].isEmpty()) continue;
    QGlyphRun run;
    run.setRawFont(digits->font);
    run.setGlyphIndexes(glyphs[marked]);
    run.setPositions(positions[marked]);
    painter.setPen(palette().color(marked != 0 ? QPalette::HighlightedText : QPalette::Text));
    painter.drawGlyphRun(QPointF(0, 0), run);
  }
}

}  // namespace vobix
