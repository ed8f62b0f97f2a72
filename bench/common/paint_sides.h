#pragma once

// What the two paint benchmarks share: the sizes they paint at, the note's
// bitmap as the 8-bit indexed QImage that Qt's own drawImage is given, and
// the median of a run of figures.

#include <QImage>
#include <QList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "bitmap/dib.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_note.h"

namespace vobix::bench {

struct PaintSize {
  const char* name;
  int width;
  int height;
};
// Scale 7 and scale 14: the note's area grows 4 x, as does the whole area.
constexpr std::array<PaintSize, 2> kPaintSizes = {{{"1080p", 1920, 1080}, {"4K", 3840, 2160}}};

// The first bitmap of a note, or null.
inline const CVobixBitmap* FirstBitmap(const CVobixNote& note) {
  for (const auto& e : note.m_elements) {
    if (e && e->IsKindOf<CVobixBitmap>()) {
      const auto& bitmap = static_cast<const CVobixBitmap&>(*e);
      if (bitmap.m_pInfo && bitmap.m_pBits) return &bitmap;
    }
  }
  return nullptr;
}

// The converted bitmap as an 8-bit indexed image with its colour table, top
// row first.
inline QImage IndexedImage(const CVobixBitmap& bitmap) {
  const HeldDib held = bitmap.Hold();
  const BITMAPINFO& info = *held.info();
  const int w = info.bmiHeader.biWidth;
  const int h = info.bmiHeader.biHeight;
  const int d = info.bmiHeader.biBitCount;
  const std::uint64_t rowLength = DibRowLength(w, d);
  QImage image(w, h, QImage::Format_Indexed8);
  QList<QRgb> table(1 << d, qRgb(0, 0, 0));
  for (std::size_t i = 0; i < info.bmiColors.size() && i < static_cast<std::size_t>(table.size()); ++i) {
    const RGBQUAD& q = info.bmiColors[i];
    table[static_cast<qsizetype>(i)] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  image.setColorTable(table);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = held.bits() + rowLength * static_cast<std::uint64_t>(h - 1 - y);
    uchar* out = image.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const unsigned bit = static_cast<unsigned>(x * d);
      out[x] = static_cast<uchar>((row[bit / 8] >> (8 - d - bit % 8)) & ((1u << d) - 1u));
    }
  }
  return image;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace vobix::bench
