#pragma once

#include <QPoint>
#include <QRect>

// Where the overview puts its cells, in device pixels: every note at one
// scale with its frame ring, a band for the mark around it and its number
// under it, in rows as wide as the area allows. No painting here.

namespace vobix {

class OverviewGrid {
 public:
  // Lays out `count` notes drawn at `scale` (device pixels per handheld
  // pixel) in an area `width` device pixels wide, with captions
  // `captionHeight` high.
  OverviewGrid(int count, int scale, int width, int captionHeight);

  [[nodiscard]] int count() const { return count_; }
  [[nodiscard]] int scale() const { return scale_; }
  [[nodiscard]] int columns() const { return columns_; }
  [[nodiscard]] int rows() const { return count_ == 0 ? 0 : (count_ + columns_ - 1) / columns_; }
  // The height of all rows, margins included.
  [[nodiscard]] int contentHeight() const;
  [[nodiscard]] int rowPitch() const { return cellHeight() + gap_; }

  // Cell i (from 0) in content coordinates: the mark's band, the note and
  // its caption.
  [[nodiscard]] QRect cellRect(int index) const;
  // The note's top-left handheld pixel in cell i (its ring lies one device
  // pixel outside).
  [[nodiscard]] QPoint noteOrigin(int index) const;
  // The note with its ring: (160 s + 2) x (124 s + 2).
  [[nodiscard]] QRect noteRect(int index) const;
  // The caption's area under the note.
  [[nodiscard]] QRect captionRect(int index) const;
  // The cell at a content point, or -1 for none.
  [[nodiscard]] int indexAt(QPoint point) const;
  // The cells a band of content rows [top, top + height) shows, as
  // [first, end) indices.
  [[nodiscard]] std::pair<int, int> visibleRange(int top, int height) const;
  // How many whole rows a view `height` high shows (at least 1).
  [[nodiscard]] int rowsPerPage(int height) const;

 private:
  [[nodiscard]] int cellWidth() const;
  [[nodiscard]] int cellHeight() const;

  int count_ = 0;
  int scale_ = 1;
  int captionHeight_ = 0;
  int band_ = 0;  // the mark's band around the note
  int gap_ = 0;   // between cells and at the edges
  int columns_ = 1;
  int left_ = 0;  // the grid's left edge: the rows are centred
};

}  // namespace vobix
