#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QRawFont>

#include <array>
#include <optional>
#include <utility>

#include "ui/overview_grid.h"

namespace vobix {

class CVobixViewerApp;
class PainterDeviceContext;

// Every note of the current file at once, in a grid that scrolls: each cell
// the note at scale 1 (one block of device pixels per handheld pixel on a
// scaled display), drawn exactly as the note view draws it, captioned with
// its number. The mark is the current note of the application object, so
// the status pane and the commands on the current note follow it. Only the
// cells in sight are drawn, and only their bitmaps are converted.
class COverviewView final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  COverviewView(CVobixViewerApp& app, QWidget* parent);

  // The layout for the present notes, size and screen.
  [[nodiscard]] OverviewGrid grid() const;
  // Device pixels per handheld pixel in the cells: the screen's scale,
  // whole.
  [[nodiscard]] int cellScale() const;
  // Scrolls as little as needed to show the marked cell, and tells a screen
  // reader which note is marked.
  void ShowMark();
  // Takes in a new count of notes (a reload, a user switch), keeping the
  // scroll position where it still exists.
  void NotesChanged();
  // The notes shown and the marked one (-1 for none).
  [[nodiscard]] int noteCount() const;
  [[nodiscard]] int markedNote() const;

 signals:
  // The count of notes was taken in (NotesChanged).
  void notesCounted(int count);
  // The mark moved to another note.
  void markMoved();
  // Back to the note view, on the marked note (Enter, a double click, G,
  // Escape).
  void closeRequested();

 protected:
  bool event(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // Whether the overview takes this key itself, before the window's
  // shortcuts.
  [[nodiscard]] static bool OwnKey(const QKeyEvent& key);
  // The note the key moves the mark to, or -1 when it does not move it.
  [[nodiscard]] int MarkAfterKey(int key, const OverviewGrid& grid) const;
  void Mark(int index);
  // Tells a screen reader which note is marked: the focused item while the
  // overview has the focus, and the selected one.
  void TellMark() const;
  void UpdateScrollRange();
  void PaintBackground(PainterDeviceContext& dc, const OverviewGrid& grid, std::pair<int, int> range, int top,
                       QSize device) const;
  // Asks for the first rows of cell `index`'s bitmaps ahead of their drawing.
  void Prefetch(int index);
  // Asks ahead for the headers of note `index`'s bitmaps.
  void PrefetchHeaders(int index);
  void PaintCell(PainterDeviceContext& dc, const OverviewGrid& grid, int index, int top);
  void PaintCaptions(QPainter& painter, const OverviewGrid& grid, std::pair<int, int> range, int top);
  // The digits of the captions, shaped once for the view's font: a caption
  // is their glyphs side by side, laid out without a text layout of its
  // own. Nullopt when the font lacks a digit (the captions then go through
  // drawText).
  struct CaptionDigits {
    QRawFont font;
    std::array<quint32, 10> glyphs{};
    std::array<qreal, 10> advances{};
    qreal ascent = 0;
  };
  [[nodiscard]] const std::optional<CaptionDigits>& Digits();
  // Adds the glyphs of caption `number` centred in `area` (logical pixels).
  static void PlaceCaption(const CaptionDigits& digits, const QString& number, const QRectF& area,
                           QList<quint32>& glyphs, QList<QPointF>& positions);
  [[nodiscard]] int CaptionHeight() const;
  [[nodiscard]] QPoint DevicePoint(QPointF logical) const;

  CVobixViewerApp& m_app;
  // The font the digits were shaped for, and the digits.
  std::optional<QFont> m_digitsFont;
  std::optional<CaptionDigits> m_digits;
};

}  // namespace vobix
