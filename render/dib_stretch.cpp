#include "render/dib_stretch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>

#include "platform/byte_reader.h"
#include "render/pixel_fill.h"

namespace vobix {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return kOpaque | (r << 16) | (g << 8) | b;
}

// floor(a * b / c) for non-negative a, b and positive c, without overflow for
// the int ranges used here.
long long MulDivFloor(long long a, long long b, long long c) { return a * b / c; }

}  // namespace

std::optional<DibStretcher> DibStretcher::Create(const BITMAPINFO& info, const std::uint8_t* bits,
                                                 int xSrc, int ySrc, int srcW, int srcH, int destW,
                                                 int destH, PixelRect visible,
                                                 const std::shared_ptr<const DibPalette>& alike) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  if (bits == nullptr || !IsDrawableHeader(h)) return std::nullopt;
  if (srcW <= 0 || srcH <= 0 || destW <= 0 || destH <= 0) return std::nullopt;

  DibStretcher s;
  s.bits_ = bits;
  s.bufferBytes_ = h.biSizeImage;
  s.rowLength_ = DibRowLength(h.biWidth, h.biBitCount);
  s.bitCount_ = h.biBitCount;
  s.bitmapWidth_ = h.biWidth;
  // A negative height: the rows are stored top row first.
  s.topDown_ = h.biHeight < 0;
  s.bitmapHeight_ = s.topDown_ ? -h.biHeight : h.biHeight;
  s.ySrc_ = ySrc;
  s.srcH_ = srcH;
  s.destH_ = destH;
  s.visible_ = PixelRect{std::max(visible.left, 0), std::max(visible.top, 0),
                         std::min(visible.right, destW), std::min(visible.bottom, destH)};
  if (s.visible_.right < s.visible_.left) s.visible_.right = s.visible_.left;
  if (s.visible_.bottom < s.visible_.top) s.visible_.bottom = s.visible_.top;

  s.GroupColumns(s.MapColumns(xSrc, srcW, destW));
  s.MapRows();
  if (s.bitCount_ <= 8) s.BuildPalette(info, alike);
  return s;
}

bool DibStretcher::IsDrawableHeader(const BITMAPINFOHEADER& h) {
  if (h.biCompression != 0) return false;
  switch (h.biBitCount) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  return h.biWidth > 0 && h.biHeight != 0 && h.biHeight != std::numeric_limits<std::int32_t>::min();
}

bool DibStretcher::MapColumns(int xSrc, int srcW, int destW) {
  columns_.resize(static_cast<std::size_t>(visibleWidth()));
  // Scale 1 across with every visible column inside the bitmap (a cell of
  // the overview, a note at scale 1): the columns count up from the first.
  if (srcW == destW && !columns_.empty() && static_cast<long long>(xSrc) + visible_.left >= 0 &&
      static_cast<long long>(xSrc) + visible_.right <= bitmapWidth_) {
    std::iota(columns_.begin(), columns_.end(), xSrc + visible_.left);
    return true;
  }
  for (int dx = visible_.left; dx < visible_.right; ++dx) {
    // Scale 1 across needs no division.
    const long long c = xSrc + (srcW == destW ? dx : MulDivFloor(dx, srcW, destW));
    int column = -1;
    if (c >= 0 && c < bitmapWidth_) {
      column = static_cast<int>(c);
    } else {
      hasHoles_ = true;
    }
    columns_[static_cast<std::size_t>(dx - visible_.left)] = column;
  }
  return false;
}

void DibStretcher::GroupColumns(bool oneToOne) {
  // One source column to each visible column, in order (scale 1 across,
  // all inside the bitmap): the row is written pixel by pixel, without runs.
  // MapColumns knows it for scale 1 across; a narrow shrink can happen on
  // it too, which only the columns themselves tell.
  const int width = visibleWidth();
  bool counting = oneToOne;
  if (!counting && width > 0 && columns_.front() >= 0 && columns_.back() == columns_.front() + (width - 1)) {
    counting = true;
    for (int i = 1; counting && i < width; ++i) {
      counting = columns_[static_cast<std::size_t>(i)] == columns_.front() + i;
    }
  }
  if (counting) {
    firstColumn_ = columns_.front();
    shown_.emplace_back(0, width);
    return;
  }
  runs_.reserve(columns_.size());
  for (int i = 0; i < visibleWidth();) {
    const int column = columns_[static_cast<std::size_t>(i)];
    int end = i + 1;
    while (end < visibleWidth() && columns_[static_cast<std::size_t>(end)] == column) ++end;
    runs_.push_back(ColumnRun{i, end, column});
    if (column >= 0) {
      if (!shown_.empty() && shown_.back().second == i) {
        shown_.back().second = end;
      } else {
        shown_.emplace_back(i, end);
      }
    }
    i = end;
  }
}

void DibStretcher::MapRows() {
  // Stepped from one row to the next without a division each.
  if (visible_.bottom <= visible_.top) return;
  rows_.resize(static_cast<std::size_t>(visible_.bottom - visible_.top));
  if (srcH_ == destH_) {
    // Scale 1 down: row for row.
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i] = BufferRow(visible_.top + static_cast<long long>(i));
    return;
  }
  long long fromTop = MulDivFloor(visible_.top, srcH_, destH_);
  long long rest = static_cast<long long>(visible_.top) * srcH_ - fromTop * destH_;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    rows_[i] = BufferRow(fromTop);
    rest += srcH_;
    while (rest >= destH_) {
      rest -= destH_;
      ++fromTop;
    }
  }
}

void DibStretcher::BuildPalette(const BITMAPINFO& info, const std::shared_ptr<const DibPalette>& alike) {
  // Indices past the colour table show black.
  const std::size_t tableSize = std::size_t{1} << bitCount_;
  std::size_t used = info.bmiHeader.biClrUsed != 0 ? info.bmiHeader.biClrUsed : tableSize;
  used = std::min({used, tableSize, info.bmiColors.size()});
  std::array<std::uint32_t, 256> pixels;
  std::fill_n(pixels.begin(), tableSize, kOpaque);
  const RGBQUAD* const colours = info.bmiColors.data();
  if constexpr (std::endian::native == std::endian::little) {
    // Blue, green, red, reserved: in memory the pixel's own byte order, but
    // for the reserved byte where the pixel is opaque.
    static_assert(sizeof(RGBQUAD) == 4);
    for (std::size_t i = 0; i < used; ++i) {
      std::uint32_t quad = 0;
      std::memcpy(&quad, colours + i, sizeof quad);
      pixels[i] = kOpaque | (quad & 0x00FFFFFFu);
    }
  } else {
    for (std::size_t i = 0; i < used; ++i) pixels[i] = Rgb(colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue);
  }
  const bool lookUp = bitCount_ == 8 && firstColumn_ >= 0;
  if (alike && alike->pixels.size() == tableSize && (alike->lookUp || !lookUp) &&
      std::equal(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(tableSize), alike->pixels.begin())) {
    palette_ = alike;
    return;
  }
  auto palette = std::make_shared<DibPalette>();
  palette->pixels.assign(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(tableSize));
  if (lookUp) palette->lookup = ByteLookup(palette->pixels.data());
  palette->lookUp = lookUp;
  palette_ = std::move(palette);
}

int DibStretcher::SourceRow(int dy) const {
  if (dy < 0 || dy >= destH_) return -1;
  if (dy >= visible_.top && dy < visible_.bottom) return rows_[static_cast<std::size_t>(dy - visible_.top)];
  return BufferRow(MulDivFloor(dy, srcH_, destH_));
}

int DibStretcher::BufferRow(long long fromTop) const {
  // Destination rows run top-down; the source rectangle's top row is the
  // DIB row ySrc + srcH - 1 counted from the bottom.
  long long row = static_cast<long long>(ySrc_) + srcH_ - 1 - fromTop;
  if (row < 0 || row >= bitmapHeight_) return -1;
  if (topDown_) row = bitmapHeight_ - 1 - row;
  if ((static_cast<std::uint64_t>(row) + 1) * rowLength_ > bufferBytes_) return -1;
  return static_cast<int>(row);
}

int DibStretcher::RowRun(int dy) const {
  // The rows showing source row r (counted from the top of the rectangle)
  // are those with floor(dy * srcH / destH) == r.
  const long long fromTop = MulDivFloor(dy, srcH_, destH_);
  // First dy' with floor(dy' * srcH / destH) > fromTop.
  const long long next = ((fromTop + 1) * destH_ + srcH_ - 1) / srcH_;
  const long long run = next - dy;
  return run < 1 ? 1 : static_cast<int>(std::min<long long>(run, destH_ - dy));
}

std::uint32_t DibStretcher::SourcePixel(const std::uint8_t* row, int column) const {
  switch (bitCount_) {
    case 1: case 2: case 4: case 8: {
      const unsigned bit = static_cast<unsigned>(column) * static_cast<unsigned>(bitCount_);
      const unsigned shift = 8u - static_cast<unsigned>(bitCount_) - (bit & 7u);
      const unsigned index = (row[bit >> 3] >> shift) & ((1u << bitCount_) - 1u);
      return palette_->pixels[index];
    }
    case 16: {
      // BI_RGB 16-bit pixels are 5-5-5, little-endian, top bit unused.
      const unsigned v = LoadU16LE(row + static_cast<std::size_t>(column) * 2);
      const unsigned r = (v >> 10) & 31u, g = (v >> 5) & 31u, b = v & 31u;
      return Rgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    case 24: {
      const std::uint8_t* p = row + static_cast<std::size_t>(column) * 3;
      return Rgb(p[2], p[1], p[0]);
    }
    default: {
      const std::uint8_t* p = row + static_cast<std::size_t>(column) * 4;
      return Rgb(p[2], p[1], p[0]);
    }
  }
}

void DibStretcher::ExpandRow(int dy, std::uint32_t* out) const {
  const int row = SourceRow(dy);
  const int width = visibleWidth();
  if (row < 0) {
    std::fill(out, out + width, 0u);
    return;
  }
  const std::uint8_t* rowBits = bits_ + static_cast<std::uint64_t>(row) * rowLength_;
  // Look each source pixel up once, then spread it over its block columns.
  std::uint32_t colour = 0;
  int lastColumn = -1;
  for (int i = 0; i < width; ++i) {
    const int column = columns_[static_cast<std::size_t>(i)];
    if (column < 0) {
      out[i] = 0;
      continue;
    }
    if (column != lastColumn) {
      colour = SourcePixel(rowBits, column);
      lastColumn = column;
    }
    out[i] = colour;
  }
}

bool DibStretcher::ShowsRow(int dy) const {
  return dy >= visible_.top && dy < visible_.bottom && rows_[static_cast<std::size_t>(dy - visible_.top)] >= 0;
}

int DibStretcher::AlikeRowsEnd(int dy) const {
  if (dy < visible_.top) return visible_.top;
  if (dy >= visible_.bottom) return std::numeric_limits<int>::max();
  const bool shown = ShowsRow(dy);
  int end = dy + 1;
  while (end < visible_.bottom && (rows_[static_cast<std::size_t>(end - visible_.top)] >= 0) == shown) ++end;
  return end;
}

std::vector<std::pair<int, int>> DibStretcher::ShownColumns() const {
  std::vector<std::pair<int, int>> spans;
  spans.reserve(shown_.size());
  for (const auto& [first, end] : shown_) spans.emplace_back(visible_.left + first, visible_.left + end);
  return spans;
}

bool DibStretcher::Covers(const PixelRect& area) const {
  if (area.left >= area.right || area.top >= area.bottom) return true;
  const bool columns = std::any_of(shown_.begin(), shown_.end(), [&](const std::pair<int, int>& span) {
    return visible_.left + span.first <= area.left && visible_.left + span.second >= area.right;
  });
  if (!columns) return false;
  for (int dy = area.top; dy < area.bottom; dy = AlikeRowsEnd(dy)) {
    if (!ShowsRow(dy)) return false;
  }
  return true;
}

int DibStretcher::ShownSourceRows() const {
  // The visible rows that show one source row lie together, and no two
  // source rows share a buffer row: each run of one buffer row is one.
  int rows = 0;
  int previous = -1;
  for (const int row : rows_) {
    if (row >= 0 && row != previous) ++rows;
    previous = row;
  }
  return rows;
}

template <int Bits>
void DibStretcher::WriteRuns(const std::uint8_t* rowBits, int from, int to, std::uint32_t* out) const {
  // One look-up per source pixel, written over the block of columns it
  // covers. The members are read into locals once: the stores below may
  // alias anything as far as the compiler knows.
  const std::uint32_t* const colours = palette_ ? palette_->pixels.data() : nullptr;
  if (const int first = firstColumn_; first >= 0) {
    if constexpr (Bits == 8) {
      palette_->lookup.Run(rowBits + first + from, to - from, colours, out);
      return;
    }
    for (int i = from; i < to; ++i) {
      if constexpr (Bits <= 8) {
        const unsigned bit = static_cast<unsigned>(first + i) * Bits;
        out[i - from] = colours[(rowBits[bit >> 3] >> (8u - Bits - (bit & 7u))) & ((1u << Bits) - 1u)];
      } else {
        out[i - from] = SourcePixel(rowBits, first + i);
      }
    }
    return;
  }
  const ColumnRun* run = std::upper_bound(runs_.data(), runs_.data() + runs_.size(), from,
                                          [](int i, const ColumnRun& r) { return i < r.end; });
  const ColumnRun* const last = runs_.data() + runs_.size();
  const std::uint32_t* const palette = palette_ ? palette_->pixels.data() : nullptr;
  for (; run != last && run->first < to; ++run) {
    const int column = run->column;
    if (column < 0) continue;
    std::uint32_t colour;
    if constexpr (Bits <= 8) {
      const unsigned bit = static_cast<unsigned>(column) * Bits;
      colour = palette[(rowBits[bit >> 3] >> (8u - Bits - (bit & 7u))) & ((1u << Bits) - 1u)];
    } else {
      colour = SourcePixel(rowBits, column);
    }
    const int first = run->first < from ? from : run->first;
    const int end = run->end > to ? to : run->end;
    FillRun(out + (first - from), end - first, colour);
  }
}

void DibStretcher::WriteColumns(int row, int from, int to, std::uint32_t* out) const {
  const std::uint8_t* rowBits = bits_ + static_cast<std::uint64_t>(row) * rowLength_;
  switch (bitCount_) {
    case 1: WriteRuns<1>(rowBits, from, to, out); break;
    case 2: WriteRuns<2>(rowBits, from, to, out); break;
    case 4: WriteRuns<4>(rowBits, from, to, out); break;
    case 8: WriteRuns<8>(rowBits, from, to, out); break;
    default: WriteRuns<32>(rowBits, from, to, out); break;
  }
}

void DibStretcher::CopyColumns(const std::uint32_t* source, std::uint32_t* dest, int from, int to) const {
  for (const auto& [first, end] : shown_) {
    const int l = std::max(first, from);
    const int r = std::min(end, to);
    if (l < r) {
      CopyPixels(dest + (l - from), source + (l - from), static_cast<std::size_t>(r - l));
    }
  }
}

int DibStretcher::DrawInto(const PixelTarget& target, int x, int y, const PixelRect& clip) const {
  const int top = std::max(clip.top, 0);
  const int bottom = std::min(clip.bottom, target.height);
  int written = 0;
  RowCache cache;
  for (int ty = top; ty < bottom; ++ty) {
    if (DrawRow(target, x, y, ty, clip.left, clip.right, cache)) ++written;
  }
  return written;
}

bool DibStretcher::DrawRow(const PixelTarget& target, int x, int y, int ty, int left, int right,
                           RowCache& cache) const {
  if (target.bits == nullptr || ty < 0 || ty >= target.height) return false;
  const long long dy = static_cast<long long>(ty) - y;
  if (dy < visible_.top || dy >= visible_.bottom) return false;
  const int row = rows_[static_cast<std::size_t>(dy - visible_.top)];
  if (row < 0) return false;
  // The columns to write, in destination coordinates: visible, between left
  // and right, and inside the target.
  const long long l = std::max<long long>({visible_.left, static_cast<long long>(left) - x, -static_cast<long long>(x)});
  const long long r = std::min<long long>({visible_.right, static_cast<long long>(right) - x,
                                           static_cast<long long>(target.width) - x});
  if (l >= r) return true;
  const int from = static_cast<int>(l) - visible_.left;
  const int to = static_cast<int>(r) - visible_.left;
  auto* const out = reinterpret_cast<std::uint32_t*>(target.bits + static_cast<std::ptrdiff_t>(ty) * target.stride) + (l + x);
  if (firstColumn_ >= 0 && srcH_ == destH_) {
    // Scale 1: no row repeats and every column shows the bitmap, so the
    // row goes straight into the target.
    WriteColumns(row, from, to, out);
    return true;
  }
  if (cache.row != row) {
    // The whole visible width: later rows may ask for other columns.
    cache.pixels.resize(static_cast<std::size_t>(visibleWidth()));
    WriteColumns(row, 0, visibleWidth(), cache.pixels.data());
    cache.row = row;
  }
  CopyColumns(cache.pixels.data() + from, out, from, to);
  return true;
}

std::vector<std::uint32_t> DibStretcher::ExpandAll() const {
  const std::size_t width = static_cast<std::size_t>(visibleWidth());
  std::vector<std::uint32_t> pixels(width * static_cast<std::size_t>(visible_.bottom - visible_.top));
  for (int dy = visible_.top; dy < visible_.bottom; ++dy) {
    if (SourceRow(dy) >= 0) ExpandRow(dy, pixels.data() + width * static_cast<std::size_t>(dy - visible_.top));
  }
  return pixels;
}

}  // namespace vobix
