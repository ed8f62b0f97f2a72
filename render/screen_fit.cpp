#include "render/screen_fit.h"

namespace vobix {

int FitScale(int width, int height) {
  // 160*s < width - 2  <=>  160*s <= width - 3 for whole numbers; the same for
  // the height. Sizes of 2 or less leave no room at all.
  const long long w = static_cast<long long>(width) - 3;
  const long long h = static_cast<long long>(height) - 3;
  if (w < kNoteWidth || h < kFitRowsPerScale) return 0;
  const long long byWidth = w / kNoteWidth;
  const long long byHeight = h / kFitRowsPerScale;
  return static_cast<int>(byWidth < byHeight ? byWidth : byHeight);
}

std::optional<NoteFit> FitNoteToClient(int width, int height) {
  const int s = FitScale(width, height);
  if (s < 1) return std::nullopt;
  // Both numerators are positive here: width > 160*s + 2 and height > 144*s + 2.
  return NoteFit{s, (width - kNoteWidth * s) / 2, (height - kNoteHeight * s) / 2};
}

}  // namespace vobix
