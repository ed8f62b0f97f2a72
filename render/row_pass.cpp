#include "render/row_pass.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "render/pixel_fill.h"

namespace vobix {

void RowPass::Fill(const PixelSpan& area, std::uint32_t pixel) {
  if (area.left < area.right && area.top < area.bottom) fills_.push_back(Solid{area, pixel});
}

void RowPass::Stretch(DibStretcher plan, int x, int y) {
  stretch_ = std::move(plan);
  x_ = x;
  y_ = y;
}

void RowPass::Clear() {
  fills_.clear();
  stretch_.reset();
}

void RowPass::Run(const PixelTarget& target, const PixelSpan& clip) const {
  const int left = std::max(clip.left, 0);
  const int right = std::min(clip.right, target.width);
  // Only the rows some write reaches.
  int reachTop = target.height;
  int reachBottom = 0;
  for (const Solid& f : fills_) {
    reachTop = std::min(reachTop, f.area.top);
    reachBottom = std::max(reachBottom, f.area.bottom);
  }
  if (stretch_) {
    reachTop = static_cast<int>(std::clamp<long long>(static_cast<long long>(y_) + stretch_->visible().top,
                                                      std::numeric_limits<int>::min(), reachTop));
    reachBottom = static_cast<int>(std::clamp<long long>(static_cast<long long>(y_) + stretch_->visible().bottom,
                                                         reachBottom, std::numeric_limits<int>::max()));
  }
  const int top = std::max({clip.top, reachTop, 0});
  const int bottom = std::min({clip.bottom, reachBottom, target.height});
  if (target.bits == nullptr || left >= right || top >= bottom) return;
  for (int ty = top; ty < bottom; ++ty) {
    auto* const line = reinterpret_cast<std::uint32_t*>(target.bits + static_cast<std::ptrdiff_t>(ty) * target.stride);
    for (const Solid& f : fills_) {
      if (ty < f.area.top || ty >= f.area.bottom) continue;
      const int l = std::max(f.area.left, left);
      const int r = std::min(f.area.right, right);
      if (l < r) FillPixels(line + l, static_cast<std::size_t>(r - l), f.pixel);
    }
    // Last on the row, so the row above holds the stretch's own pixels
    // where it may copy them.
    if (stretch_) stretch_->DrawRow(target, x_, y_, ty, left, right, ty > top);
  }
}

}  // namespace vobix
