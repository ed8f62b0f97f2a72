// The note view's paint through its paint event, as the window system asks
// for it: repaint() of a shown window (offscreen), which paints into the
// window's backing store and flushes it. At 1920 x 1080 (scale 7) and at
// 3840 x 2160 (scale 14), with a 160 x 124 note bitmap.
//
// Against two windows of the same size painted the same way:
// - fill: a widget whose paint event fills all of itself with one colour;
// - drawImage: a widget whose paint event erases around the note's area,
//   draws the ring, and draws the same bitmap as an 8-bit indexed QImage into
//   the same rectangle with QPainter::drawImage (no smoothing, that is
//   Qt::FastTransformation).
//
// Every round repaints all six windows once, in an order that rotates from
// round to round, so that the machine's drift falls on all of them alike.
// The counters are medians over the rounds: of each window's time, and of
// the ratios taken within each round:
//   <size>_paint/fill       the view against the fill (the aim: at most 1.5)
//   <size>_drawImage/paint  Qt's drawImage against the view (at least 10)
//   paint_4K/1080p, fill_4K/1080p  growth from 1080p to 4K; the area grows 4 x
// The benchmark's own time per iteration is the view's 4K paint.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/vobix_viewer_app.h"
#include "bench/common/paint_sides.h"
#include "bench/common/qt_main.h"
#include "platform/posix/library_loader.h"
#include "platform/message_sink.h"
#include "platform/profile_store.h"
#include "platform/posix/registry.h"
#include "render/screen_fit.h"
#include "tests/app/app_test_access.h"
#include "tests/notedb/load_bytes.h"
#include "tools/notedb_writer/notedb_writer.h"
#include "ui/note_view.h"

namespace {

using namespace vobix;
using vobix::bench::kPaintSizes;
using vobix::bench::kSides;
using vobix::bench::RunPaintRounds;
using vobix::bench::Side;
using enum vobix::bench::Side;

// The application object with one note of one 160 x 124 bitmap, found and
// current, as after a load.
struct OneNoteApp {
  explicit OneNoteApp(int depth) : app(AppPlatform{registry, profile, loader, messages}) {
    const auto bytes = writer::NoteDb()
                           .record(writer::Record(1).body(writer::Body().picture(writer::TestPicture(160, 124, depth, 7))))
                           .bytes();
    (void)vobix::testing::LoadNoteBytes(CVobixViewerAppTestAccess::Database(app), bytes);
    CVobixViewerAppTestAccess::SetFound(app, true);
    app.SelectNote(0);
  }
  [[nodiscard]] const CVobixBitmap* bitmap() const {
    return app.CurrentNote() == nullptr ? nullptr : bench::FirstBitmap(*app.CurrentNote());
  }
  RegFileRegistry registry{std::vector<std::string>{}};
  NullProfileStore profile;
  DlLibraryLoader loader;
  CollectingMessageSink messages;
  CVobixViewerApp app;
};

// Erases and paints itself in its paint event only, as the view does.
class OpaqueWidget : public QWidget {
 public:
  OpaqueWidget() {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
  }
};

class FillWidget final : public OpaqueWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
  }
};

class DrawImageWidget final : public OpaqueWidget {
 public:
  explicit DrawImageWidget(QImage image) : image_(std::move(image)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const std::optional<NoteFit> fit = FitNoteToClient(width(), height());
    if (!fit) return;
    const QRect note(fit->x, fit->y, kNoteWidth * fit->scale, kNoteHeight * fit->scale);
    const QColor base = palette().color(QPalette::Base);
    QPainter painter(this);
    painter.fillRect(0, 0, width(), note.top(), base);
    painter.fillRect(0, note.bottom() + 1, width(), height() - note.bottom() - 1, base);
    painter.fillRect(0, note.top(), note.left(), note.height(), base);
    painter.fillRect(note.right() + 1, note.top(), width() - note.right() - 1, note.height(), base);
    painter.drawRect(note.adjusted(-1, -1, 0, 0));
    painter.drawImage(note, image_);
  }

 private:
  QImage image_;
};

double RepaintSeconds(QWidget& widget) {
  const auto start = std::chrono::steady_clock::now();
  widget.repaint();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ViewPaint(benchmark::State& state) {
  OneNoteApp note(static_cast<int>(state.range(0)));
  const CVobixBitmap* bitmap = note.bitmap();
  if (bitmap == nullptr) {
    state.SkipWithError("the note has no bitmap");
    return;
  }
  const QImage indexed = bench::IndexedImage(*bitmap);
  // windows[size][side]
  std::array<std::array<std::unique_ptr<QWidget>, kSides>, kPaintSizes.size()> windows;
  for (std::size_t s = 0; s < kPaintSizes.size(); ++s) {
    windows[s][kFill] = std::make_unique<FillWidget>();
    windows[s][kPaint] = std::make_unique<CNoteView>(note.app, nullptr);
    windows[s][kDrawImage] = std::make_unique<DrawImageWidget>(indexed);
    for (auto& w : windows[s]) {
      w->resize(kPaintSizes[s].width, kPaintSizes[s].height);
      w->show();
    }
  }
  QApplication::processEvents();
  const auto* view4K = static_cast<CNoteView*>(windows[1][kPaint].get());
  if (view4K->size() != QSize(3840, 2160)) {
    state.SkipWithError("the window system would not give a 3840 x 2160 window");
    return;
  }
  for (auto& size : windows)
    for (auto& w : size) w->repaint();  // warm up: backing stores, caches
  if (!view4K->lastFit() || view4K->lastFit()->scale != 14) {
    state.SkipWithError("the view painted no note at scale 14");
    return;
  }

  RunPaintRounds(state, [&](std::size_t s, Side side) { return RepaintSeconds(*windows[s][side]); });
}

BENCHMARK(BM_ViewPaint)
    ->ArgName("depth")
    ->Arg(8)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vobix::bench::RunQtBenchmarks<QApplication>(argc, argv); }
