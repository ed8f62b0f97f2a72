// The change watch on an unchanged note file, against a bare stat of it.
// The counter allocs_per_call counts operator new calls inside the timed loop
// and must stay 0: a watching idle call runs twice whenever the message queue
// empties, for the whole run.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <new>
#include <string>

#include "app/vobix_viewer_app.h"
#include "platform/dl_library_loader.h"
#include "platform/message_sink.h"
#include "platform/profile_store.h"
#include "platform/reg_file_registry.h"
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

class NoProfile final : public ProfileStore {
 public:
  int GetProfileInt(std::string_view, std::string_view, int d) override { return d; }
  bool WriteProfileInt(std::string_view, std::string_view, int) override { return true; }
};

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

void BM_WatchingIdleCallUnchangedFile(benchmark::State& state) {
  WatchedFile file;
  RegFileRegistry registry({});
  NoProfile profile;
  DlLibraryLoader loader;
  NullMessageSink messages;
  CVobixViewerApp app(AppPlatform{registry, profile, loader, messages});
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
  RegFileRegistry registry({reg});
  NoProfile profile;
  DlLibraryLoader loader;
  NullMessageSink messages;
  CVobixViewerApp app(AppPlatform{registry, profile, loader, messages});
  for (auto _ : state) {
    benchmark::DoNotOptimize(app.OnIdle(1));
  }
  if (!app.m_bFound || !app.GetCurrentFile().empty()) state.SkipWithError("unexpected state");
}
BENCHMARK(BM_IdleCallWithoutNoteFile);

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
