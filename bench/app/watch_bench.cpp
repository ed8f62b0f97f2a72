// The change watch on an unchanged note file, against a bare stat of it and,
// interleaved in rounds, against exactly one open, fstat and close of it.
// The counter allocs_per_call counts operator new calls inside the timed loop
// and must stay 0: a watching idle call runs twice whenever the message queue
// empties, for the whole run. Last, the enumeration of 100,000 handheld users
// through the stand-in install-aide library.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/vobix_viewer_app.h"
#include "bench/common/measure.h"
#include "platform/posix/library_loader.h"
#include "platform/message_sink.h"
#include "platform/profile_store.h"
#include "platform/posix/registry.h"
#include "tests/platform/temp_dir.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace {

// Counts every allocation through operator new in this process.
unsigned long long g_news = 0;

}  // namespace

// GCC cannot see that these replace the global pair and warns at inlined
// call sites.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++g_news;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  std::abort();  // out of memory in a benchmark: stop here
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace vobix {
namespace {

struct WatchedFile {
  testing::TempDir dir;
  std::string path = dir / "VobixDB.pdb";
  WatchedFile() {
    writer::NoteDb db;
    for (int id = 1; id <= 20; ++id) {
      db.record(writer::Record(id).body(
          writer::Body().picture(writer::TestPicture(160, 124, 1, static_cast<unsigned>(id)))));
    }
    db.writeTo(path);
  }
};

// The application object over the given settings files, with no profile
// and no messages shown.
struct BenchApp {
  explicit BenchApp(std::vector<std::string> regFiles = {}) : registry(std::move(regFiles)) {}
  RegFileRegistry registry;
  NullProfileStore profile;
  DlLibraryLoader loader;
  NullMessageSink messages;
  CVobixViewerApp app{AppPlatform{registry, profile, loader, messages}};
};

void BM_WatchingIdleCallUnchangedFile(benchmark::State& state) {
  WatchedFile file;
  BenchApp fixture;
  CVobixViewerApp& app = fixture.app;
  app.SetCurrentFile(file.path);
  const unsigned long long beforeLoad = g_news;
  app.ReloadNotes();
  if (app.NoteCount() != 20) state.SkipWithError("fixture did not load");
  if (g_news == beforeLoad) state.SkipWithError("allocations are not being counted");
  app.OnIdle(1);  // warm

  const unsigned long long before = g_news;
  for (auto _ : state) {
    benchmark::DoNotOptimize(app.OnIdle(1));
  }
  state.counters["allocs_per_call"] = benchmark::Counter(
      static_cast<double>(g_news - before) / static_cast<double>(state.iterations()));
  app.ExitInstance(0);
}
BENCHMARK(BM_WatchingIdleCallUnchangedFile);

// While no note file is known every idle call runs discovery (two reads of
// the settings file) and the enumeration; here the sync location is found
// but the library is not there and no file was synchronised yet.
void BM_IdleCallWithoutNoteFile(benchmark::State& state) {
  testing::TempDir dir;
  const std::string reg = dir / "HKEY_LOCAL_MACHINE.reg";
  testing::WriteText(reg,
                     "Windows Registry Editor Version 5.00\n\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer]\n"
                     "\"VobixViewerHomePath\"=\"" + dir.path() + "/home/\"\n\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\n"
                     "\"LastSyncPath\"=\"\"\n\"VobixDirectory\"=\"Vobix\"\n"
                     "\"VobixFile\"=\"VobixDB.pdb\"\n");
  BenchApp fixture({reg});
  CVobixViewerApp& app = fixture.app;
  for (auto _ : state) {
    benchmark::DoNotOptimize(app.OnIdle(1));
  }
  if (!app.IsFound() || !app.GetCurrentFile().empty()) state.SkipWithError("unexpected state");
}
BENCHMARK(BM_IdleCallWithoutNoteFile);

// Rounds of idle calls and of open+fstat+close, one after the other, so that
// both sides see the same machine load; the counters give the medians.
void BM_IdleCallAgainstOpenFstatClose(benchmark::State& state) {
  WatchedFile file;
  BenchApp fixture;
  CVobixViewerApp& app = fixture.app;
  app.SetCurrentFile(file.path);
  app.ReloadNotes();
  if (app.NoteCount() != 20) state.SkipWithError("fixture did not load");
  constexpr int kCalls = 2000;
  using Clock = std::chrono::steady_clock;
  std::vector<double> idleNs, openNs, ratios;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(app.OnIdle(1));
    const auto t1 = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
      const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      struct stat st {};
      benchmark::DoNotOptimize(::fstat(fd, &st));
      ::close(fd);
    }
    const auto t2 = Clock::now();
    idleNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kCalls);
    openNs.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count() / kCalls);
    ratios.push_back(idleNs.back() / openNs.back());
  }
  state.counters["idle_ns"] = bench::Median(idleNs);
  state.counters["open_fstat_close_ns"] = bench::Median(openNs);
  state.counters["median_ratio"] = bench::Median(ratios);
  app.ExitInstance(0);
}
BENCHMARK(BM_IdleCallAgainstOpenFstatClose)->Iterations(41)->Unit(benchmark::kMillisecond);

// 100,000 users in the users file; every hundredth has a note file. The
// enumeration reads the file once and tests each user's note file once.
void BM_EnumerateHundredThousandUsers(benchmark::State& state) {
  testing::TempDir dir;
  const std::string home = dir / "home/";
  std::filesystem::create_directories(home);
  std::filesystem::copy_file(VOBIX_BENCH_INSTAIDE, home + "InstAide.dll");
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  ::unsetenv("VOBIX_INSTAIDE_USERS");
  constexpr int kUsers = 100000;
  std::string users;
  for (int i = 0; i < kUsers; ++i) {
    const std::string userDir = dir / ("users/u" + std::to_string(i));
    users += "User " + std::to_string(i) + "\t" + userDir + "\n";
    if (i % 100 == 0) testing::WriteText(userDir + "/Vobix/VobixDB.pdb", "x");
  }
  testing::WriteText(home + "InstAide.users", users);
  testing::WriteText(dir / "HKEY_LOCAL_MACHINE.reg",
                     "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer]\n"
                     "\"VobixViewerHomePath\"=\"" + home + "\"\n\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\n"
                     "\"LastSyncPath\"=\"\"\n\"VobixDirectory\"=\"Vobix\"\n"
                     "\"VobixFile\"=\"VobixDB.pdb\"\n");
  BenchApp fixture({dir / "HKEY_LOCAL_MACHINE.reg"});
  CVobixViewerApp& app = fixture.app;
  if (!app.FindSyncLocation()) state.SkipWithError("no sync location");
  for (auto _ : state) {
    app.RemoveAllUsers();
    app.EnumerateUsers();
  }
  if (app.Users().size() != kUsers / 100) state.SkipWithError("unexpected user count");
  state.counters["users_listed"] = static_cast<double>(app.Users().size());
}
BENCHMARK(BM_EnumerateHundredThousandUsers)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareStat(benchmark::State& state) {
  WatchedFile file;
  struct stat st {};
  for (auto _ : state) {
    benchmark::DoNotOptimize(::stat(file.path.c_str(), &st));
  }
}
BENCHMARK(BM_BareStat);

}  // namespace
}  // namespace vobix

BENCHMARK_MAIN();
