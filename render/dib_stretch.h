#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "bitmap/dib.h"
#include "render/pixel_fill.h"

// Integer enlargement of part of a bottom-up DIB into 32-bit pixels, done by
// hand: each destination pixel takes the colour of the one source pixel it
// maps to, so at a whole-number scale every source pixel becomes an exact
// s x s block. No smoothing, no blending at block edges.

namespace vobix {

// A dest-space rectangle [left, right) x [top, bottom).
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// 32-bit pixels in memory, each 0xAARRGGBB in host order: row y starts at
// bits + y * stride bytes. The memory of a raster paint device.
struct PixelTarget {
  std::uint8_t* bits = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
};

// The colour table of an indexed DIB as pixels, with their look-up for
// 8-bit rows at scale 1 across: shared by the plans of bitmaps whose
// colours are the same (every note's bitmap of one depth, mostly).
struct DibPalette {
  std::vector<std::uint32_t> pixels;  // 2^bit count of them
  ByteLookup lookup;
  bool lookUp = false;  // `lookup` was made
};

class DibStretcher {
 public:
  // Plans drawing srcW x srcH source pixels at (xSrc, ySrc) of the DIB (origin
  // at its lower-left corner) onto destW x destH destination pixels, of which
  // only `visible` (in destination coordinates, 0,0 = top-left of the
  // destination) is wanted. The pixel buffer is taken to hold
  // info.bmiHeader.biSizeImage bytes; nothing outside it is ever read.
  // A DIB of negative height is top-down: its buffer holds the top row
  // first (the rows are counted from the lower-left corner all the same).
  // Returns nullopt when the DIB cannot be drawn: no bits, a compressed DIB,
  // a bit count other than 1, 2, 4, 8, 16, 24 or 32, or a size of 0 or less
  // (a height of 0).
  // `alike`, a palette of an earlier plan, is shared rather than made again
  // when the colours are the same.
  static std::optional<DibStretcher> Create(const BITMAPINFO& info, const std::uint8_t* bits,
                                            int xSrc, int ySrc, int srcW, int srcH, int destW,
                                            int destH, PixelRect visible,
                                            const std::shared_ptr<const DibPalette>& alike = nullptr);

  // The palette of an indexed DIB (null for direct colours).
  [[nodiscard]] const std::shared_ptr<const DibPalette>& palette() const { return palette_; }

  // The visible part, clipped to the destination.
  [[nodiscard]] const PixelRect& visible() const { return visible_; }
  [[nodiscard]] int visibleWidth() const { return visible_.right - visible_.left; }

  // The buffer row (0 = the first in the buffer: the bottom row, or the top
  // row of a top-down DIB) that destination row dy shows, or -1
  // when it lies outside the bitmap or past the end of the pixel buffer.
  [[nodiscard]] int SourceRow(int dy) const;
  // How many destination rows from dy on show the same source row (>= 1).
  [[nodiscard]] int RowRun(int dy) const;
  // True when some visible columns map outside the bitmap: those pixels are
  // written as 0 (fully transparent) and must not be drawn.
  [[nodiscard]] bool hasHoles() const { return hasHoles_; }

  // Writes the visible pixels of destination row dy (visibleWidth() of them)
  // as 0xFFRRGGBB, or 0 where the source lies outside the bitmap. dy must
  // have a SourceRow of 0 or more.
  void ExpandRow(int dy, std::uint32_t* out) const;

  // Whether visible destination row dy shows the bitmap (its source row
  // lies in the bitmap and its buffer), and the first row after dy where
  // that changes: the rows in between are alike. Rows outside the visible
  // part show nothing.
  [[nodiscard]] bool ShowsRow(int dy) const;
  [[nodiscard]] int AlikeRowsEnd(int dy) const;
  // The visible columns that show the bitmap, as [left, right) spans in
  // destination coordinates, left to right.
  [[nodiscard]] std::vector<std::pair<int, int>> ShownColumns() const;

  // True when every pixel of `area` (destination coordinates) is visible and
  // shows the bitmap: drawing the plan covers it completely.
  [[nodiscard]] bool Covers(const PixelRect& area) const;

  // How many source rows the visible part shows (rows outside the bitmap or
  // past the end of its buffer not counted).
  [[nodiscard]] int ShownSourceRows() const;

  // Writes the visible pixels that fall inside `clip` straight into the
  // target, with destination pixel (0, 0) at (x, y) of the target; `clip` is
  // in target coordinates and is cut to the target's bounds. Each source row
  // is expanded once, and the target rows that show it are copies. Pixels whose source
  // lies outside the bitmap are left as they are. Returns the number of
  // target rows written.
  int DrawInto(const PixelTarget& target, int x, int y, const PixelRect& clip) const;

  // One expanded source row, kept for the target rows that show it.
  struct RowCache {
    std::vector<std::uint32_t> pixels;  // visibleWidth() of them
    int row = -1;                       // the buffer row they show
  };

  // Writes one target row, ty, of what DrawInto writes: the visible pixels
  // of that row between target columns left and right (cut to the target).
  // The source row is expanded into `cache` unless it is there already, and
  // copied from there: a block's rows are copies of one small row that stays
  // in the processor's cache. Returns true when the row shows the bitmap.
  bool DrawRow(const PixelTarget& target, int x, int y, int ty, int left, int right, RowCache& cache) const;

  // The whole visible part as rows of visibleWidth() pixels, rows outside the
  // bitmap left 0. For tests and tools.
  [[nodiscard]] std::vector<std::uint32_t> ExpandAll() const;

 private:
  DibStretcher() = default;
  // An uncompressed bottom-up DIB of a bit count that can be drawn.
  static bool IsDrawableHeader(const BITMAPINFOHEADER& h);
  // The steps of Create, in order: the source column of every visible
  // column, those columns as runs and shown spans, the buffer row of every
  // visible row, and the colour table as pixels.
  // True when each visible column is known to show the next source column
  // (scale 1 across, all inside the bitmap).
  bool MapColumns(int xSrc, int srcW, int destW);
  void GroupColumns(bool oneToOne);
  void MapRows();
  void BuildPalette(const BITMAPINFO& info, const std::shared_ptr<const DibPalette>& alike);
  [[nodiscard]] std::uint32_t SourcePixel(const std::uint8_t* row, int column) const;
  // The buffer row that the source rectangle's row fromTop (counted down
  // from its top) is, or -1 outside the bitmap or its buffer.
  [[nodiscard]] int BufferRow(long long fromTop) const;
  template <int Bits>
  void WriteRuns(const std::uint8_t* rowBits, int from, int to, std::uint32_t* out) const;
  // Visible columns [from, to) of buffer row `row` into out[0 .. to - from),
  // leaving the pixels of columns outside the bitmap untouched.
  void WriteColumns(int row, int from, int to, std::uint32_t* out) const;
  // Copies visible columns [from, to) of one written row to another, leaving
  // out the columns outside the bitmap.
  void CopyColumns(const std::uint32_t* source, std::uint32_t* dest, int from, int to) const;

  const std::uint8_t* bits_ = nullptr;
  std::uint64_t bufferBytes_ = 0;
  std::uint64_t rowLength_ = 0;
  int bitCount_ = 0;
  int bitmapWidth_ = 0;
  int bitmapHeight_ = 0;
  bool topDown_ = false;
  int ySrc_ = 0;
  int srcH_ = 0;
  int destH_ = 0;
  PixelRect visible_;
  bool hasHoles_ = false;
  std::vector<int> columns_;  // per visible column: source column or -1
  std::vector<int> rows_;     // per visible row: buffer row or -1
  // The visible columns as runs that show one source column (or none, -1),
  // in order: indices [first, end) into columns_.
  struct ColumnRun {
    int first;
    int end;
    int column;
  };
  std::vector<ColumnRun> runs_;
  // The visible columns that show the bitmap, as [first, end) runs of indices
  // into columns_.
  std::vector<std::pair<int, int>> shown_;
  std::shared_ptr<const DibPalette> palette_;
  // With every visible column showing the next source column: the source
  // column of visible column 0; -1 otherwise.
  int firstColumn_ = -1;
};

}  // namespace vobix
