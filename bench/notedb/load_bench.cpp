// Loading a large note database against the two ways of merely reading it.
//
// Four generated files (written into a temporary folder once per run):
// 5,000 and 20,000 notes of 160 x 124 bitmaps at 8 bits stored plain (about
// 100 MB and 400 MB), and as many at 1 bit run-length compressed. Each benchmark iteration runs, one right after the other, the
// three sides on the same file:
//   stream  the file through one 128 KiB buffer, as cat does;
//   read    the file into one new buffer, with no other work;
//   load    CVobixDatabase::Load, as the viewer and vobix-export do.
// Every iteration gives the ratios load/stream and load/read; their medians
// are reported (so a noisy machine shifts both sides alike), with the
// load's own median time per note for the scaling from 5,000 to 20,000 notes
// and the peak resident memory growth of one load.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/common/measure.h"
#include "bench/common/note_files.h"
#include "notedb/vobix_database.h"
#include "platform/file_time.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace vobix::writer;
using Clock = std::chrono::steady_clock;
using vobix::bench::Median;
using vobix::bench::ResetPeakRss;
using vobix::bench::StatusKb;

bool makeDatabase(const fs::path& path, int notes, int depth, bool compressed) {
  // A handful of different pictures, used in turn.
  std::vector<Bytes> bodies;
  for (unsigned seed = 0; seed < 8; ++seed) {
    PayloadOptions options;
    options.compressed = compressed;
    bodies.push_back(Body().pen(1).picture(TestPicture(160, 124, depth, seed), options).bytes());
  }
  return vobix::bench::WriteNoteFile(path, bodies, notes);
}

// cat's way: the whole file through one 128 KiB buffer.
std::size_t streamFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  static char buffer[128 * 1024];
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  benchmark::DoNotOptimize(buffer);
  close(fd);
  return got;
}

// The whole file into one new buffer: one fstat, reads to the end.
std::size_t readWholeFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  std::size_t got = 0;
  struct stat st {};
  if (fstat(fd, &st) == 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    std::unique_ptr<char[]> bytes(new char[size + 1]);
    for (;;) {
      const ssize_t n = read(fd, bytes.get() + got, size + 1 - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    benchmark::DoNotOptimize(bytes.get());
  }
  close(fd);
  return got;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void loadVsRead(benchmark::State& state, const std::string& path, int notes) {
  const auto size = static_cast<std::size_t>(fs::file_size(path));
  std::vector<double> vsStream;
  std::vector<double> vsRead;
  std::vector<double> loadTimes;
  long growthKb = -1;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const std::size_t streamed = streamFile(path);
    const auto t1 = Clock::now();
    const std::size_t read = readWholeFile(path);
    const auto t2 = Clock::now();
    const bool measure = growthKb < 0 && ResetPeakRss();
    const long before = measure ? StatusKb("VmRSS") : 0;
    const auto t3 = Clock::now();
    bool loaded = false;
    std::size_t count = 0;
    {
      vobix::CVobixDatabase db;
      loaded = db.Load(path).added;
      count = db.m_notes.size();
      benchmark::DoNotOptimize(db.m_notes.data());
    }
    const auto t4 = Clock::now();
    if (measure) growthKb = StatusKb("VmHWM") - before;
    if (streamed != size || read != size || !loaded || count != static_cast<std::size_t>(notes)) {
      state.SkipWithError("the file did not read or load whole");
      break;
    }
    const double load = seconds(t4 - t3);
    state.SetIterationTime(load);
    loadTimes.push_back(load);
    vsStream.push_back(load / seconds(t1 - t0));
    vsRead.push_back(load / seconds(t2 - t1));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  state.counters["load_vs_stream"] = Median(vsStream);
  state.counters["load_vs_read"] = Median(vsRead);
  state.counters["load_us_per_note"] = Median(loadTimes) * 1e6 / notes;
  if (growthKb >= 0) state.counters["peak_rss_growth_MB"] = static_cast<double>(growthKb) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const auto folder = vobix::bench::MakeTempFolder("vobix-load-bench");
  if (!folder) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return 1;
  }
  const fs::path dir = *folder;
  struct File {
    const char* name;
    int notes;
    int depth;
    bool compressed;
  };
  const File files[] = {{"plain8", 5000, 8, false},
                        {"plain8_20000", 20000, 8, false},
                        {"rle1", 5000, 1, true},
                        {"rle1_20000", 20000, 1, true}};
  for (const File& f : files) {
    const std::string path = (dir / (std::string(f.name) + ".dat")).string();
    if (!makeDatabase(path, f.notes, f.depth, f.compressed)) {
      std::fprintf(stderr, "cannot write the benchmark databases into %s\n", dir.c_str());
      return 1;
    }
    // Wall-clock time: reading is mostly system time, and the ratios compare
    // what the user waits for.
    benchmark::RegisterBenchmark((std::string("BM_LoadVsRead/") + f.name).c_str(), loadVsRead, path, f.notes)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(f.notes > 5000 && !f.compressed ? 7 : 21);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
