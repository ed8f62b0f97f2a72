#include "render/print_fit.h"

namespace vobix {

PrintPlacement ComputePrintPlacement(int printableWidth, int printableHeight) {
  // Same walk as the screen fit: grow one unit at a time while the next unit
  // still leaves room. Comparisons are done in 64 bits, so a huge or negative
  // printer metric cannot overflow.
  const long long width = printableWidth;
  const long long height = printableHeight;
  int scale = 0;
  while (scale < kPrintMaxScale &&
         static_cast<long long>(kPrintUnitWidth) * (scale + 1) < width &&
         static_cast<long long>(kPrintUnitHeight) * (scale + 1) < height) {
    ++scale;
  }
  PrintPlacement placement;
  if (scale == 0) {
    return placement;
  }
  placement.scale = scale;
  placement.x = static_cast<int>((width - static_cast<long long>(kPrintUnitWidth) * scale) / 2);
  placement.y = kPrintTopMarginUnit * scale;
  return placement;
}

}  // namespace vobix
