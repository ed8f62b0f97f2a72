#pragma once

#include <QAbstractScrollArea>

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
  // Scrolls as little as needed to show the marked cell.
  void ShowMark();
  // Takes in a new count of notes (a reload, a user switch), keeping the
  // scroll position where it still exists.
  void NotesChanged();

 signals:
  // The mark moved to another note.
  void markMoved();
  // Back to the note view, on the marked note (Enter, a double click, G,
  // Escape).
  void closeRequested();

 protected:
  bool event(QEvent* event) override;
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
  void UpdateScrollRange();
  void PaintCell(QPainter& painter, PainterDeviceContext& dc, const OverviewGrid& grid, int index, int top);
  void PaintCaptions(QPainter& painter, const OverviewGrid& grid, std::pair<int, int> range, int top);
  [[nodiscard]] int CaptionHeight() const;
  [[nodiscard]] QPoint DevicePoint(QPointF logical) const;

  CVobixViewerApp& m_app;
};

}  // namespace vobix
