// Loading a large note database against merely reading its bytes.
//
// Two generated files of 5,000 notes each (written into a temporary folder once
// per run): 160 x 124 bitmaps at 8 bits stored plain (about 100 MB), and at
// 1 bit run-length compressed. For each, BM_ReadBytes reads the file into
// memory and BM_Load loads it into a note store as the viewer does. At the end
// the ratio load time / read time is printed per file, and each load reports
// its peak resident memory growth.

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

#include "notedb/vobix_database.h"
#include "platform/file_time.h"
#include "platform/message_sink.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace vobix::writer;

constexpr int kNotes = 5000;

bool makeDatabase(const fs::path& path, int depth, bool compressed) {
  // A handful of different pictures, used in turn.
  std::vector<Bytes> bodies;
  for (unsigned seed = 0; seed < 8; ++seed) {
    PayloadOptions options;
    options.compressed = compressed;
    bodies.push_back(Body().pen(1).picture(TestPicture(160, 124, depth, seed), options).bytes());
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = true;
  const Bytes leading = NoteDb().bytes();
  ok = std::fwrite(leading.data(), 1, leading.size(), file) == leading.size();
  for (int i = 0; ok && i < kNotes; ++i) {
    const Bytes record = Record(1000 + i).body(bodies[static_cast<std::size_t>(i) % bodies.size()]).bytes();
    ok = std::fwrite(record.data(), 1, record.size(), file) == record.size();
  }
  return std::fclose(file) == 0 && ok;
}

// Reads the whole file into a fresh buffer, as the loader does: one fstat,
// reads until the end, no zero-filling of the buffer.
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

// Peak resident set in kB. Writing 5 to clear_refs resets the peak to the
// current size, so growth during one operation can be measured.
long peakRssKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long currentRssKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

bool resetPeakRss() {
  // Free heap memory still resident from earlier runs would hide the growth.
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear);
}

void readBytes(benchmark::State& state, const std::string& path) {
  const auto size = static_cast<std::int64_t>(fs::file_size(path));
  for (auto _ : state) {
    if (readWholeFile(path) != static_cast<std::size_t>(size)) {
      state.SkipWithError("the file did not read whole");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void load(benchmark::State& state, const std::string& path) {
  const auto size = static_cast<std::int64_t>(fs::file_size(path));
  vobix::NullMessageSink sink;
  long growthKb = 0;
  bool measured = false;
  for (auto _ : state) {
    vobix::CVobixDatabase db;
    vobix::FILETIME lastWrite;
    const bool reset = !measured && resetPeakRss();
    const long before = currentRssKb();
    if (!db.Load(path, &lastWrite, sink) || db.m_notes.size() != kNotes) {
      state.SkipWithError("the database did not load whole");
      break;
    }
    if (reset) {
      growthKb = peakRssKb() - before;
      measured = true;
    }
    state.PauseTiming();
    db.Clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  if (measured) state.counters["peak_rss_growth_MB"] = static_cast<double>(growthKb) / 1e3;
}

// Prints load / read time ratios once every run is in.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // One figure per benchmark: its iteration run, or with repetitions the
    // median of them.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* file : {"plain8", "rle1"}) {
      const auto read = times_.find(std::string("BM_ReadBytes/") + file);
      const auto loaded = times_.find(std::string("BM_Load/") + file);
      if (read == times_.end() || loaded == times_.end() || read->second <= 0) continue;
      std::printf("load/read time ratio %-7s %.2f\n", file, loaded->second / read->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string pattern = (fs::temp_directory_path() / "vobix-load-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return 1;
  }
  const fs::path dir = pattern;
  const std::string plain8 = (dir / "plain8.dat").string();
  const std::string rle1 = (dir / "rle1.dat").string();
  if (!makeDatabase(plain8, 8, false) || !makeDatabase(rle1, 1, true)) {
    std::fprintf(stderr, "cannot write the benchmark databases into %s\n", dir.c_str());
    return 1;
  }
  // Wall-clock time: reading is mostly system time, and the ratio compares
  // what the user waits for.
  for (const auto& [name, path] : {std::pair{"plain8", plain8}, std::pair{"rle1", rle1}}) {
    benchmark::RegisterBenchmark((std::string("BM_ReadBytes/") + name).c_str(), readBytes, path)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    benchmark::RegisterBenchmark((std::string("BM_Load/") + name).c_str(), load, path)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
