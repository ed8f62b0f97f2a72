#pragma once

// Where a note goes on a printed page: the largest whole-number scale, up to
// 7, at which the note and a top margin fit the printable area, centred across
// and a little below the top edge. No Qt here.

namespace vobix {

struct PrintPlacement {
  int scale = 0;  // device pixels per handheld pixel; 0 when nothing fits
  int x = 0;      // device position of the note's top-left handheld pixel
  int y = 0;
  friend bool operator==(const PrintPlacement&, const PrintPlacement&) = default;
};

// Per scale unit the note takes 160 device pixels across and 156 down (its 124
// rows plus a top margin of 32); the width stops at 1280, so at most scale 7.
inline constexpr int kPrintUnitWidth = 160;
inline constexpr int kPrintUnitHeight = 156;
inline constexpr int kPrintTopMarginUnit = 32;
inline constexpr int kPrintMaxScale = 7;

// printableWidth and printableHeight are the printer's HORZRES and VERTRES in
// device pixels. The scale is the largest m in 0..7 with 160*m < width and
// 156*m < height; with scale 0 the placement is all zero.
[[nodiscard]] PrintPlacement ComputePrintPlacement(int printableWidth, int printableHeight);

}  // namespace vobix
