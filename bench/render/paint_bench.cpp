// The note renderer into a QImage as large as a 1920 x 1080 (scale 7) or a
// 3840 x 2160 view (scale 14), through the QPainter device context as the
// view paints: the background erased around the note's area, then the note's
// ring and its 160 x 124 bitmap. Against, on images of the same size:
// - fill: filling the whole image with one colour;
// - drawImage: the same erase and ring, then the same bitmap as an 8-bit
//   indexed QImage drawn into the same rectangle by QPainter::drawImage with
//   no smoothing (Qt::FastTransformation).
//
// Every round paints all six images once, in an order that rotates from
// round to round. The counters are medians over the rounds: of each side's
// time, and of the ratios within each round (<size>_paint/fill,
// <size>_drawImage/paint, paint_4K/1080p and fill_4K/1080p). The
// benchmark's own time per iteration is the 4K paint. bench/ui's paint
// benchmark measures the same through the view's paint event.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/paint_sides.h"
#include "bench/common/qt_main.h"
#include "notedb/vobix_database.h"
#include "tests/notedb/load_bytes.h"
#include "render/painter_device_context.h"
#include "render/screen_fit.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace {

using namespace vobix;
using vobix::bench::kPaintSizes;
using vobix::bench::kSides;
using vobix::bench::RunPaintRounds;
using vobix::bench::Side;
using enum vobix::bench::Side;

const QColor kBackground(Qt::white);

void PaintSide(Side side, QImage& target, CVobixNote& note, const QImage& indexed) {
  const NoteFit fit = *FitNoteToClient(target.width(), target.height());
  const QRect area(fit.x, fit.y, kNoteWidth * fit.scale, kNoteHeight * fit.scale);
  QPainter painter(&target);
  switch (side) {
    case kFill:
      painter.fillRect(target.rect(), kBackground);
      break;
    case kPaint: {
      PainterDeviceContext dc(painter);
      dc.GatherWrites();
      dc.FillExcept(kBackground, area);
      note.Draw(dc, fit.x, fit.y, fit.scale);
      break;
    }
    default: {
      PainterDeviceContext dc(painter);
      dc.FillExcept(kBackground, area);
      painter.setPen(Qt::black);
      painter.drawRect(area.adjusted(-1, -1, 0, 0));
      painter.drawImage(area, indexed);
      break;
    }
  }
}

void BM_RendererPaint(benchmark::State& state) {
  CVobixDatabase db;
  const auto bytes = writer::NoteDb()
                         .record(writer::Record(1).body(writer::Body().picture(
                             writer::TestPicture(160, 124, static_cast<int>(state.range(0)), 7))))
                         .bytes();
  (void)vobix::testing::LoadNoteBytes(db, bytes);
  const CVobixBitmap* bitmap = db.m_notes.empty() ? nullptr : bench::FirstBitmap(*db.m_notes.front());
  if (bitmap == nullptr) {
    state.SkipWithError("the note has no bitmap");
    return;
  }
  CVobixNote& note = *db.m_notes.front();
  const QImage indexed = bench::IndexedImage(*bitmap);
  std::array<std::array<QImage, kSides>, kPaintSizes.size()> targets;
  for (std::size_t s = 0; s < kPaintSizes.size(); ++s) {
    for (int side = 0; side < kSides; ++side) {
      QImage& target = targets[s][static_cast<std::size_t>(side)];
      target = QImage(kPaintSizes[s].width, kPaintSizes[s].height, QImage::Format_RGB32);
      PaintSide(static_cast<Side>(side), target, note, indexed);  // first touch of the pages
    }
  }

  RunPaintRounds(state, [&](std::size_t s, Side side) {
    const auto start = std::chrono::steady_clock::now();
    PaintSide(side, targets[s][side], note, indexed);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
}

BENCHMARK(BM_RendererPaint)
    ->ArgName("depth")
    ->Arg(8)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vobix::bench::RunQtBenchmarks<QGuiApplication>(argc, argv); }
