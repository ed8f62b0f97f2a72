// One paint of a 3840 x 2160 view at its fit scale (14): erasing the
// background around the note and drawing the note's ring and its 160 x 124
// bitmap through the QPainter device context, as the view does, against filling the same area with one
// colour. The ratio paint / fill is printed at the end.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "notedb/vobix_database.h"
#include "platform/message_sink.h"
#include "render/painter_device_context.h"
#include "render/screen_fit.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// Keeps each run's time per iteration for the ratios printed at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // One run's time, or the mean of repetitions when there are some.
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean") {
        times[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void BM_FillView(benchmark::State& state) {
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&target);
    painter.fillRect(QRect(0, 0, kWidth, kHeight), Qt::white);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}

void BM_PaintView(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  vobix::CollectingMessageSink messages;
  vobix::CVobixDatabase db;
  const auto bytes = vobix::writer::NoteDb()
                         .record(vobix::writer::Record(1).body(
                             vobix::writer::Body().picture(vobix::writer::TestPicture(160, 124, depth, 7))))
                         .bytes();
  db.LoadBytes(bytes, messages);
  const auto fit = vobix::FitNoteToClient(kWidth, kHeight);
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&target);
    vobix::PainterDeviceContext dc(painter);
    // As the view paints a note whose bitmap covers the drawing area: the
    // background around it, then the note.
    dc.FillExcept(Qt::white, QRect(fit->x, fit->y, 160 * fit->scale, 124 * fit->scale));
    db.m_notes.front()->Draw(dc, fit->x, fit->y, fit->scale);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["scale"] = fit->scale;
}

BENCHMARK(BM_FillView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintView)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto fill = reporter.times.find("BM_FillView");
  if (fill != reporter.times.end() && fill->second > 0) {
    for (const auto& [name, time] : reporter.times) {
      if (name.rfind("BM_PaintView", 0) == 0) std::printf("%s / BM_FillView = %.2f\n", name.c_str(), time / fill->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
