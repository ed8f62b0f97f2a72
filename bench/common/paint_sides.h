#pragma once

// What the two paint benchmarks share: the sizes they paint at, the three
// sides they time, the note's bitmap as the 8-bit indexed QImage that Qt's
// own drawImage is given, and the rounds that time the sides and give the
// counters.

#include <QImage>
#include <QList>

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/common/measure.h"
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

// What is timed at each size: a plain fill of the whole, the note painted as
// the viewer paints it, and the same bitmap through Qt's drawImage.
enum Side { kFill, kPaint, kDrawImage, kSides };
constexpr std::array<const char*, kSides> kSideNames = {"fill", "paint", "drawImage"};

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

// The benchmark's iterations are rounds. Every round times each side at each
// size once, timeOne(size, side) giving the seconds, in an order that rotates
// from round to round so that the machine's drift falls on all of them alike.
// The benchmark's own time per iteration is the 4K paint. The counters are
// medians over the rounds: of each side's time (<size>_<side>_ms), and of
// the ratios taken within each round (<size>_paint/fill,
// <size>_drawImage/paint, paint_4K/1080p, fill_4K/1080p).
template <typename TimeOne>
void RunPaintRounds(benchmark::State& state, TimeOne timeOne) {
  std::array<std::array<std::vector<double>, kSides>, kPaintSizes.size()> times;
  std::array<std::vector<double>, kPaintSizes.size()> paintPerFill, drawImagePerPaint;
  std::vector<double> paintGrowth, fillGrowth;
  constexpr int kTargets = static_cast<int>(kPaintSizes.size()) * kSides;
  int round = 0;
  for (auto _ : state) {
    std::array<std::array<double, kSides>, kPaintSizes.size()> t{};
    for (int k = 0; k < kTargets; ++k) {
      const int i = (round + k) % kTargets;
      const auto s = static_cast<std::size_t>(i / kSides);
      const auto side = static_cast<std::size_t>(i % kSides);
      t[s][side] = timeOne(s, static_cast<Side>(side));
    }
    ++round;
    state.SetIterationTime(t[1][kPaint]);
    for (std::size_t s = 0; s < kPaintSizes.size(); ++s) {
      for (std::size_t side = 0; side < kSides; ++side) times[s][side].push_back(t[s][side]);
      paintPerFill[s].push_back(t[s][kPaint] / t[s][kFill]);
      drawImagePerPaint[s].push_back(t[s][kDrawImage] / t[s][kPaint]);
    }
    paintGrowth.push_back(t[1][kPaint] / t[0][kPaint]);
    fillGrowth.push_back(t[1][kFill] / t[0][kFill]);
  }
  for (std::size_t s = 0; s < kPaintSizes.size(); ++s) {
    const std::string size = kPaintSizes[s].name;
    for (std::size_t side = 0; side < kSides; ++side) {
      state.counters[size + "_" + kSideNames[side] + "_ms"] = Median(times[s][side]) * 1e3;
    }
    state.counters[size + "_paint/fill"] = Median(paintPerFill[s]);
    state.counters[size + "_drawImage/paint"] = Median(drawImagePerPaint[s]);
  }
  state.counters["paint_4K/1080p"] = Median(paintGrowth);
  state.counters["fill_4K/1080p"] = Median(fillGrowth);
}

}  // namespace vobix::bench
