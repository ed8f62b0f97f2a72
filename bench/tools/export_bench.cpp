// vobix-export's folder job against merely writing the same bytes.
//
// Two generated files of 5,000 notes each, as the load benchmark makes them:
// 160 x 124 bitmaps at 8 bits stored plain, and at 1 bit run-length
// compressed. Each iteration runs both of
//   export: the whole job of `vobix-export NOTEDB OUTDIR` (load, convert,
//           write every .bmp as the careful save writes a new file);
//   write:  the same bytes written straight to the same number of files
//           (open, write, close),
// each into a fresh folder, one right after the other so that a slow spell
// of the shared machine falls on both sides alike, in an order that
// alternates from iteration to iteration. Between iterations, outside the
// timing, both folders are removed and the removal is synced, so that
// neither side pays for the last iteration's deletions. Both sides end the
// same way: with the one sync of the folder's file system that the export
// does (sync/1), or without it (sync/0). Reported per benchmark: the median
// export / write time ratio over the iterations, and each side's median time.
//
// BM_PdfVsPng runs, in the same way, the PDF of all notes (`--format pdf`)
// against the PNG files of the same notes at scale 1 (`--format png`), both
// synced to the disk once at the end: pdf_ms, png_ms and their ratio.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/common/measure.h"
#include "bench/common/note_files.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_database.h"
#include "tools/export/export_run.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace vobix::writer;
using vobix::bench::Median;
using Clock = std::chrono::steady_clock;

constexpr int kNotes = 5000;

bool makeDatabase(const fs::path& path, int depth, bool compressed) {
  std::vector<Bytes> bodies;
  for (unsigned seed = 0; seed < 8; ++seed) {
    PayloadOptions options;
    options.compressed = compressed;
    bodies.push_back(Body().pen(1).picture(TestPicture(160, 124, depth, seed), options).bytes());
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const Bytes leading = NoteDb().bytes();
  bool ok = std::fwrite(leading.data(), 1, leading.size(), file) == leading.size();
  for (int i = 0; ok && i < kNotes; ++i) {
    const Bytes record = Record(1000 + i).body(bodies[static_cast<std::size_t>(i) % bodies.size()]).bytes();
    ok = std::fwrite(record.data(), 1, record.size(), file) == record.size();
  }
  return std::fclose(file) == 0 && ok;
}

bool syncFolder(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = syncfs(fd) == 0;
  close(fd);
  return ok;
}

// The baseline: each file's bytes written straight to its name.
bool writeFiles(const fs::path& folder, const std::vector<Bytes>& files, bool sync) {
  fs::create_directories(folder);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path = (folder / ("Vobix!_" + std::to_string(i + 1) + ".bmp")).string();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool ok = write(fd, files[i].data(), files[i].size()) == static_cast<ssize_t>(files[i].size());
    if (close(fd) != 0 || !ok) return false;
  }
  return !sync || syncFolder(folder);
}

struct Paths {
  fs::path work;
  std::string database;
};

void exportVsWrite(benchmark::State& state, const Paths& paths, bool sync) {
  // The bytes the export writes, made once with the viewer's own writer.
  std::vector<Bytes> files;
  {
    vobix::CVobixDatabase db;
    (void)db.Load(paths.database);
    for (const auto& note : db.m_notes) files.push_back(note->FirstBitmap()->BmpFileBytes());
  }
  std::FILE* devNull = std::fopen("/dev/null", "w");
  std::vector<double> ratios, exportMs, writeMs;
  int round = 0;
  for (auto _ : state) {
    const fs::path a = paths.work / ("export-" + std::to_string(round));
    const fs::path b = paths.work / ("write-" + std::to_string(round));
    const bool exportFirst = round % 2 == 0;
    ++round;
    vobix::ExportOptions options;
    options.noteFile = paths.database;
    options.outputFolder = a.string();
    options.quiet = true;
    options.syncAtEnd = sync;
    int status = 0;
    bool written = true;
    double e = 0;
    double w = 0;
    for (const bool exportSide : {exportFirst, !exportFirst}) {
      const auto t0 = Clock::now();
      if (exportSide) {
        status = vobix::RunExport(options, devNull, devNull);
      } else {
        written = writeFiles(b, files, sync);
      }
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      (exportSide ? e : w) = ms;
    }
    if (status != 0 || !written) {
      state.SkipWithError("the export or the baseline failed");
      break;
    }
    state.SetIterationTime(e / 1000);
    exportMs.push_back(e);
    writeMs.push_back(w);
    ratios.push_back(e / w);
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(a, ec);
    fs::remove_all(b, ec);
    syncFolder(paths.work);
    state.ResumeTiming();
  }
  std::fclose(devNull);
  state.counters["export_ms"] = Median(exportMs);
  state.counters["write_ms"] = Median(writeMs);
  state.counters["ratio_median"] = Median(ratios);
  state.counters["ratio_min"] = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
}

void pdfVsPng(benchmark::State& state, const Paths& paths) {
  std::FILE* devNull = std::fopen("/dev/null", "w");
  std::vector<double> ratios, pdfMs, pngMs;
  int round = 0;
  for (auto _ : state) {
    const fs::path pdf = paths.work / ("all-" + std::to_string(round) + ".pdf");
    const fs::path png = paths.work / ("png-" + std::to_string(round));
    const bool pdfFirst = round % 2 == 0;
    ++round;
    int status = 0;
    double p = 0;
    double n = 0;
    for (const bool pdfSide : {pdfFirst, !pdfFirst}) {
      vobix::ExportOptions options;
      options.noteFile = paths.database;
      options.quiet = true;
      options.pdf = pdfSide;
      options.format = vobix::ExportFormat::kPng;
      options.outputFolder = (pdfSide ? pdf : png).string();
      const auto t0 = Clock::now();
      status |= vobix::RunExport(options, devNull, devNull);
      (pdfSide ? p : n) = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    if (status != 0) {
      state.SkipWithError("an export failed");
      break;
    }
    state.SetIterationTime(p / 1000);
    pdfMs.push_back(p);
    pngMs.push_back(n);
    ratios.push_back(p / n);
    state.PauseTiming();
    std::error_code ec;
    fs::remove(pdf, ec);
    fs::remove_all(png, ec);
    syncFolder(paths.work);
    state.ResumeTiming();
  }
  std::fclose(devNull);
  state.counters["pdf_ms"] = Median(pdfMs);
  state.counters["png_ms"] = Median(pngMs);
  state.counters["ratio_median"] = Median(ratios);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const auto folder = vobix::bench::MakeTempFolder("vobix-export-bench");
  if (!folder) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return 1;
  }
  const fs::path dir = *folder;
  static Paths plain8{dir, (dir / "plain8.dat").string()};
  static Paths rle1{dir, (dir / "rle1.dat").string()};
  if (!makeDatabase(plain8.database, 8, false) || !makeDatabase(rle1.database, 1, true)) {
    std::fprintf(stderr, "cannot write the benchmark databases into %s\n", dir.c_str());
    return 1;
  }
  for (const bool sync : {false, true}) {
    for (const auto& [name, paths] : {std::pair{"plain8", &plain8}, std::pair{"rle1", &rle1}}) {
      const std::string title = std::string("BM_ExportVsWrite/") + name + "/sync:" + (sync ? "1" : "0");
      benchmark::RegisterBenchmark(title.c_str(), exportVsWrite, *paths, sync)
          ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
    }
  }
  for (const auto& [name, paths] : {std::pair{"plain8", &plain8}, std::pair{"rle1", &rle1}}) {
    benchmark::RegisterBenchmark((std::string("BM_PdfVsPng/") + name).c_str(), pdfVsPng, *paths)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
