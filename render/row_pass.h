#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "render/dib_stretch.h"

// Opaque writes to a 32-bit raster target, gathered and then done in one
// pass down the target's rows: each row takes every write in turn before
// the next row is touched. The pixels end exactly as they would had each
// write been done over the whole target before the next, but the target's
// memory is walked once, top to bottom, instead of once per write: a
// background around a bitmap, its frame and the bitmap cost one sweep.

namespace vobix {

class RowPass {
 public:
  // More rectangles than this are not worth walking on every row; the
  // owner runs the pass and starts another.
  static constexpr std::size_t kMaxFills = 32;

  // A rectangle of one pixel value, as the target stores it, in target
  // coordinates.
  void Fill(const PixelRect& area, std::uint32_t pixel);
  // A stretch with destination pixel (0, 0) at (x, y) of the target, over
  // what was added before it. It closes the pass: nothing may follow it.
  void Stretch(DibStretcher plan, int x, int y);

  [[nodiscard]] bool empty() const { return fills_.empty() && !stretch_; }
  [[nodiscard]] bool full() const { return stretch_.has_value() || fills_.size() >= kMaxFills; }

  // Does the writes inside `clip` (target coordinates, cut to the target).
  // May run for several clip rectangles in turn.
  void Run(const PixelTarget& target, const PixelRect& clip) const;
  // Forgets every write.
  void Clear();

 private:
  struct Solid {
    PixelRect area;
    std::uint32_t pixel;
  };
  std::vector<Solid> fills_;
  std::optional<DibStretcher> stretch_;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace vobix
