// File > Export All Notes against vobix-export's folder job, on the same note
// file of 5,000 notes (160 x 124 bitmaps at 8 bits stored plain, and at 1 bit
// run-length compressed), as BMP and as PNG at scale 1.
//
// Each round runs three sides, one right after the other, in an order that
// rotates from round to round so that a slow spell of the shared machine
// falls on all alike, each into a fresh folder:
//   tool:        the whole job of `vobix-export --quiet [--format png] NOTEDB OUTDIR`
//                (load, convert, write every file, one sync at the end);
//   window:      Export All Notes from a window that shows the file already
//                (convert, write every file on the event loop, one sync);
//   open+window: the file opened in the window (File > Open), then Export All
//                Notes: the same job as the tool's, from the file to the files.
// Between rounds, outside the timing, the folders are removed and the removal
// synced. Reported: the medians of the per-round ratios window/tool and
// open+window/tool, and each side's median time.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/vobix_viewer_app.h"
#include "bench/common/measure.h"
#include "bench/common/note_files.h"
#include "bench/common/qt_main.h"
#include "platform/posix/library_loader.h"
#include "platform/message_sink.h"
#include "platform/profile_store.h"
#include "platform/posix/registry.h"
#include "tools/export/export_run.h"
#include "tools/notedb_writer/notedb_writer.h"
#include "ui/main_frame.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vobix::bench::Median;

constexpr int kNotes = 5000;

bool SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

struct Job {
  fs::path work;
  std::string database;
  vobix::ExportFormat format;
};

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void ExportAllVsTool(benchmark::State& state, const Job& job) {
  vobix::RegFileRegistry registry({(job.work / "none.reg").string()});
  vobix::NullProfileStore profile;
  vobix::DlLibraryLoader libraries;
  vobix::NullMessageSink messages;
  vobix::CVobixViewerApp app(vobix::AppPlatform{registry, profile, libraries, messages});
  app.InitInstanceBeforeWindow(job.database);
  vobix::CMainFrame frame(app);
  app.SetMainWindow(&frame);
  frame.LoadFrame();
  frame.show();
  QApplication::processEvents();
  std::FILE* devNull = std::fopen("/dev/null", "w");
  std::vector<double> toolMs, windowMs, openMs, windowRatios, openRatios;
  int round = 0;
  for (auto _ : state) {
    const fs::path folders[3] = {job.work / ("tool-" + std::to_string(round)),
                                 job.work / ("window-" + std::to_string(round)),
                                 job.work / ("open-" + std::to_string(round))};
    double ms[3] = {0, 0, 0};
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      const int side = (round + k) % 3;
      const auto start = Clock::now();
      if (side == 0) {
        vobix::ExportOptions options;
        options.noteFile = job.database;
        options.outputFolder = folders[0].string();
        options.format = job.format;
        options.quiet = true;
        ok = ok && vobix::RunExport(options, devNull, devNull) == 0;
      } else {
        if (side == 2) frame.OpenNoteFile(job.database);
        const vobix::ExportAllOutcome outcome =
            frame.ExportAllNotes(vobix::ExportAllChoice{folders[side].string(), job.format, 1});
        ok = ok && outcome.tally.written == static_cast<std::size_t>(kNotes) && outcome.tally.failed == 0;
      }
      ms[side] = MsSince(start);
    }
    ++round;
    if (!ok) {
      state.SkipWithError("an export failed");
      break;
    }
    state.SetIterationTime(ms[1] / 1000);
    toolMs.push_back(ms[0]);
    windowMs.push_back(ms[1]);
    openMs.push_back(ms[2]);
    windowRatios.push_back(ms[1] / ms[0]);
    openRatios.push_back(ms[2] / ms[0]);
    state.PauseTiming();
    std::error_code ec;
    for (const fs::path& folder : folders) fs::remove_all(folder, ec);
    SyncFolder(job.work);
    state.ResumeTiming();
  }
  std::fclose(devNull);
  app.SetMainWindow(nullptr);
  state.counters["tool_ms"] = Median(toolMs);
  state.counters["window_ms"] = Median(windowMs);
  state.counters["open+window_ms"] = Median(openMs);
  state.counters["window/tool"] = Median(windowRatios);
  state.counters["open+window/tool"] = Median(openRatios);
}

bool MakeDatabase(const fs::path& path, int depth, bool compressed) {
  std::vector<vobix::writer::Bytes> bodies;
  for (unsigned seed = 0; seed < 8; ++seed) {
    vobix::writer::PayloadOptions options;
    options.compressed = compressed;
    bodies.push_back(
        vobix::writer::Body().pen(1).picture(vobix::writer::TestPicture(160, 124, depth, seed), options).bytes());
  }
  return vobix::bench::WriteNoteFile(path, bodies, kNotes);
}

}  // namespace

int main(int argc, char** argv) {
  const auto folder = vobix::bench::MakeTempFolder("vobix-export-all-bench");
  if (!folder) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return 1;
  }
  const fs::path dir = *folder;
  if (!MakeDatabase(dir / "plain8.dat", 8, false) || !MakeDatabase(dir / "rle1.dat", 1, true)) {
    std::fprintf(stderr, "cannot write the benchmark databases into %s\n", dir.c_str());
    return 1;
  }
  static const std::array jobs = {
      Job{dir, (dir / "plain8.dat").string(), vobix::ExportFormat::kBmp},
      Job{dir, (dir / "plain8.dat").string(), vobix::ExportFormat::kPng},
      Job{dir, (dir / "rle1.dat").string(), vobix::ExportFormat::kBmp},
  };
  static const std::array names = {"plain8/bmp", "plain8/png", "rle1/bmp"};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const std::string title = std::string("BM_ExportAllVsTool/") + names[i];
    benchmark::RegisterBenchmark(title.c_str(), ExportAllVsTool, jobs[i])
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(7);
  }
  const int status = vobix::bench::RunQtBenchmarks<QApplication>(argc, argv);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return status;
}
