#include "render/row_pass.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "render/pixel_fill.h"

namespace vobix {

void RowPass::Fill(const PixelRect& area, std::uint32_t pixel) {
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

namespace {

// How many rows ahead a narrow band's rows are asked for.
constexpr int kWriteAhead = 3;

// What one stretch of a row shows: a fill's pixel, or (fill < 0) the bitmap.
struct Segment {
  int left;
  int right;
  int fill;
};

// Lays [left, right) over the segments, which stay disjoint and in order:
// what it covers of earlier ones is cut away.
void Overlay(std::vector<Segment>& segments, std::vector<Segment>& out, int left, int right, int fill) {
  if (left >= right) return;
  out.clear();
  bool placed = false;
  for (const Segment& s : segments) {
    if (s.right <= left || s.left >= right) {
      if (!placed && s.left >= right) {
        out.push_back(Segment{left, right, fill});
        placed = true;
      }
      out.push_back(s);
      continue;
    }
    if (s.left < left) out.push_back(Segment{s.left, left, s.fill});
    if (!placed) {
      out.push_back(Segment{left, right, fill});
      placed = true;
    }
    if (s.right > right) out.push_back(Segment{right, s.right, s.fill});
  }
  if (!placed) out.push_back(Segment{left, right, fill});
  segments.swap(out);
}

}  // namespace

void RowPass::Run(const PixelTarget& target, const PixelRect& clip) const {
  const int left = std::max(clip.left, 0);
  const int right = std::min(clip.right, target.width);
  const int top = std::max(clip.top, 0);
  const int bottom = std::min(clip.bottom, target.height);
  if (target.bits == nullptr || left >= right || top >= bottom) return;
  const std::vector<std::pair<int, int>> shownColumns =
      stretch_ ? stretch_->ShownColumns() : std::vector<std::pair<int, int>>{};
  // Room for every write's piece and the cuts around them, made once.
  const std::size_t room = 2 * (fills_.size() + shownColumns.size()) + 4;
  std::vector<Segment> segments;
  std::vector<Segment> scratch;  // Overlay's, kept from call to call
  segments.reserve(room);
  scratch.reserve(room);
  DibStretcher::RowCache cache;
  // Bands of rows that the same writes reach: each band's row is cut once
  // into segments, each pixel taking only the last write that covers it,
  // and every row of the band is then written left to right.
  for (int ty = top; ty < bottom;) {
    int bandEnd = bottom;
    segments.clear();
    for (std::size_t i = 0; i < fills_.size(); ++i) {
      const Solid& f = fills_[i];
      if (ty < f.area.top) {
        bandEnd = std::min(bandEnd, f.area.top);
      } else if (ty < f.area.bottom) {
        bandEnd = std::min(bandEnd, f.area.bottom);
        Overlay(segments, scratch, std::max(f.area.left, left), std::min(f.area.right, right), static_cast<int>(i));
      }
    }
    if (stretch_) {
      const long long dy = static_cast<long long>(ty) - y_;
      if (dy >= std::numeric_limits<int>::min() && dy <= std::numeric_limits<int>::max()) {
        const long long end = static_cast<long long>(y_) + stretch_->AlikeRowsEnd(static_cast<int>(dy));
        bandEnd = static_cast<int>(std::min<long long>(bandEnd, end));
        if (stretch_->ShowsRow(static_cast<int>(dy))) {
          for (const auto& [l, r] : shownColumns) {
            Overlay(segments, scratch, static_cast<int>(std::max<long long>(static_cast<long long>(x_) + l, left)),
                    static_cast<int>(std::min<long long>(static_cast<long long>(x_) + r, right)), -1);
          }
        }
      }
    }
    // A band narrower than the target (a cell of the overview) is a short
    // piece of each row: the rows a few below are asked for, to be written,
    // ahead of their turn, where a whole row's sweep leaves that to the
    // processor.
    const bool narrow = !segments.empty() && segments.back().right - segments.front().left < target.width / 2;
    for (int row = segments.empty() ? bandEnd : ty; row < bandEnd; ++row) {
      auto* const line = reinterpret_cast<std::uint32_t*>(target.bits + static_cast<std::ptrdiff_t>(row) * target.stride);
      if (narrow && row + kWriteAhead < bandEnd) {
        PrefetchForWriting(line + segments.front().left + static_cast<std::ptrdiff_t>(kWriteAhead) * (target.stride / 4),
                           static_cast<std::size_t>(segments.back().right - segments.front().left) * 4);
      }
      for (const Segment& s : segments) {
        if (s.fill >= 0) {
          FillPixels(line + s.left, static_cast<std::size_t>(s.right - s.left), fills_[static_cast<std::size_t>(s.fill)].pixel);
        } else {
          stretch_->DrawRow(target, x_, y_, row, s.left, s.right, cache);
        }
      }
    }
    ty = bandEnd;
  }
}

}  // namespace vobix
