/*
 * Works out where the overview's cells lie by arithmetic on sizes fixed at construction. The
 * constructor derives the column count and left edge, cellRect places a cell from them, and the
 * note, caption and hit-test results build on that rectangle. Scrolling stays with the caller.
 */
#include "ui/overview_grid.h"

#include <algorithm>
#include <utility>

#include "platform/note_area.h"

namespace vobix {

OverviewGrid::OverviewGrid(int count, int scale, int width, int captionHeight)
    : count_(std::max(0, count)),
      scale_(std::max(1, scale)),
      captionHeight_(std::max(0, captionHeight)),
      band_(4 * scale_),
      gap_(6 * scale_) {
  const int pitch = cellWidth() + gap_;
  // At scale 1 a cell is 170 wide and the pitch 176, so a width of 540 gives 534 / 176 = 3 columns
  // and a left edge of (540 - 522) / 2 = 9.
  columns_ = std::max(1, (width - gap_) / pitch);
  left_ = std::max(gap_, (width - (columns_ * pitch - gap_)) / 2);
}

int OverviewGrid::cellWidth() const { return kNoteWidth * scale_ + 2 + 2 * band_; }

int OverviewGrid::cellHeight() const { return kNoteHeight * scale_ + 2 + 2 * band_ + captionHeight_; }

int OverviewGrid::contentHeight() const { return gap_ + rows() * rowPitch(); }

QRect OverviewGrid::cellRect(int index) const {
  const int column = index % columns_;
  const int row = index / columns_;
  return QRect(left_ + column * (cellWidth() + gap_), gap_ + row * rowPitch(), cellWidth(), cellHeight());
}

QPoint OverviewGrid::noteOrigin(int index) const {
  return cellRect(index).topLeft() + QPoint(band_ + 1, band_ + 1);
}

QRect OverviewGrid::noteRect(int index) const {
  return QRect(cellRect(index).topLeft() + QPoint(band_, band_),
               QSize(kNoteWidth * scale_ + 2, kNoteHeight * scale_ + 2));
}

QRect OverviewGrid::captionRect(int index) const {
  const QRect cell = cellRect(index);
  // Takes in the band below the caption, so it ends on the cell's last row.
  return QRect(cell.left(), noteRect(index).bottom() + 1, cell.width(), captionHeight_ + band_);
}

int OverviewGrid::indexAt(QPoint point) const {
  if (point.y() < gap_ || point.x() < left_) return -1;
  const int column = (point.x() - left_) / (cellWidth() + gap_);
  const int row = (point.y() - gap_) / rowPitch();
  if (column >= columns_) return -1;
  const int index = row * columns_ + column;
  // The divisions also give a cell for a point in a gap, so its rectangle decides.
  if (index >= count_ || !cellRect(index).contains(point)) return -1;
  return index;
}

std::pair<int, int> OverviewGrid::visibleRange(int top, int height) const {
  if (count_ == 0 || height <= 0) return {0, 0};
  const int firstRow = std::max(0, (top - gap_) / rowPitch());
  const int lastRow = std::max(0, (top + height - 1 - gap_) / rowPitch());
  // With 10 notes in 3 columns, last row 3 ends at 10, not 12.
  return {std::min(count_, firstRow * columns_), std::min(count_, (lastRow + 1) * columns_)};
}

int OverviewGrid::rowsPerPage(int height) const { return std::max(1, height / rowPitch()); }

}  // namespace vobix
