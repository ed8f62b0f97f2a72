// Start-up to the first painted note with a 5,000-note database (160 x 124
// bitmaps at 8 bits, about 100 MB), offscreen: settings, discovery, users,
// the load, the main frame shown and its view painted. Against the load alone
// plus showing the same frame empty (nothing found). The two sides run in
// turn, each in a child process of its own, for several rounds; each round
// gives a ratio and their median is printed at the end.

#include <QApplication>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/vobix_viewer_app.h"
#include "bench/common/measure.h"
#include "platform/posix/library_loader.h"
#include "platform/message_sink.h"
#include "platform/profile_store.h"
#include "platform/posix/registry.h"
#include "tools/notedb_writer/notedb_writer.h"
#include "ui/main_frame.h"
#include "ui/note_view.h"

namespace {

namespace fs = std::filesystem;
using namespace vobix;

constexpr int kNotes = 5000;

// The machine: a registry file, the viewer's home with the stand-in library
// and one user with a 5,000-note file. Made once per run.
struct Machine {
  Machine() {
    root = fs::temp_directory_path() / ("vobix-startup-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "home");
    fs::create_directories(root / "user/Vobix");
    fs::copy_file(VOBIX_BENCH_INSTAIDE, root / "home/InstAide.dll", fs::copy_options::overwrite_existing);
    std::ofstream(root / "home/InstAide.users") << "Zoe\t" << (root / "user").string() << "\n";
    noteFile = (root / "user/Vobix/Notes.dat").string();
    std::ofstream(root / "registry.reg")
        << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\n"
        << "\"LastSyncPath\"=\"" << noteFile << "\"\n\"VobixDirectory\"=\"Vobix\"\n"
        << "\"VobixFile\"=\"Notes.dat\"\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer]\n"
        << "\"VobixViewerHomePath\"=\"" << (root / "home").string() << "/\"\n";
    writer::NoteDb db;
    std::vector<writer::Body> bodies;
    for (unsigned seed = 0; seed < 8; ++seed) bodies.push_back(writer::Body().picture(writer::TestPicture(160, 124, 8, seed)));
    for (int i = 0; i < kNotes; ++i) db.record(writer::Record(1000 + i).body(bodies[static_cast<std::size_t>(i) % bodies.size()]));
    ok = db.writeTo(noteFile);
  }
  ~Machine() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
  std::string noteFile;
  bool ok = false;
};

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

void ShowAndPaint(CMainFrame& frame) {
  frame.show();
  QApplication::processEvents();
  frame.view()->repaint();
}

void BM_StartupToFirstNote(benchmark::State& state) {
  Machine& m = TheMachine();
  if (!m.ok) {
    state.SkipWithError("could not write the note file");
    return;
  }
  for (auto _ : state) {
    RegFileRegistry registry({(m.root / "registry.reg").string()});
    NullProfileStore profile;
    DlLibraryLoader loader;
    CollectingMessageSink messages;
    CVobixViewerApp app(AppPlatform{registry, profile, loader, messages});
    app.InitInstanceBeforeWindow();
    {
      CMainFrame frame(app);
      app.SetMainWindow(&frame);
      frame.LoadFrame();
      ShowAndPaint(frame);
      if (!frame.view()->lastFit()) state.SkipWithError("no note painted");
      app.SetMainWindow(nullptr);
    }
    app.ExitInstance(0);
  }
}

void BM_LoadPlusEmptyWindow(benchmark::State& state) {
  Machine& m = TheMachine();
  for (auto _ : state) {
    CollectingMessageSink messages;
    CVobixDatabase db;
    (void)db.Load(m.noteFile);
    RegFileRegistry registry({(m.root / "missing.reg").string()});
    NullProfileStore profile;
    DlLibraryLoader loader;
    CVobixViewerApp app(AppPlatform{registry, profile, loader, messages});
    {
      CMainFrame frame(app);
      frame.LoadFrame();
      ShowAndPaint(frame);
    }
    db.Clear();
  }
}

// A note file named on the command line, read off the window's thread once
// the window is up (as the viewer starts on a file on a network share or a
// FUSE mount; one on a local disk it reads first, as BM_NamedFileReadFirst
// does), to the first painted note.
void BM_NamedFileReadAside(benchmark::State& state) {
  Machine& m = TheMachine();
  for (auto _ : state) {
    RegFileRegistry registry({(m.root / "missing.reg").string()});
    NullProfileStore profile;
    DlLibraryLoader loader;
    CollectingMessageSink messages;
    CVobixViewerApp app(AppPlatform{registry, profile, loader, messages});
    app.InitInstanceNamedFileUnread(m.noteFile);
    {
      CMainFrame frame(app);
      app.SetMainWindow(&frame);
      frame.LoadFrame();
      frame.show();
      frame.LoadNamedFileInBackground();
      ShowAndPaint(frame);
      if (!frame.view()->lastFit()) state.SkipWithError("no note painted");
      app.SetMainWindow(nullptr);
    }
    app.ExitInstance(0);
  }
}

// The same file read on the window's thread before the window, as the viewer
// starts on a file on a local disk.
void BM_NamedFileReadFirst(benchmark::State& state) {
  Machine& m = TheMachine();
  for (auto _ : state) {
    RegFileRegistry registry({(m.root / "missing.reg").string()});
    NullProfileStore profile;
    DlLibraryLoader loader;
    CollectingMessageSink messages;
    CVobixViewerApp app(AppPlatform{registry, profile, loader, messages});
    app.InitInstanceBeforeWindow(m.noteFile);
    {
      CMainFrame frame(app);
      app.SetMainWindow(&frame);
      frame.LoadFrame();
      ShowAndPaint(frame);
      if (!frame.view()->lastFit()) state.SkipWithError("no note painted");
      app.SetMainWindow(nullptr);
    }
    app.ExitInstance(0);
  }
}

BENCHMARK(BM_StartupToFirstNote)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_NamedFileReadAside)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_NamedFileReadFirst)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LoadPlusEmptyWindow)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Keeps each benchmark's time per iteration and prints nothing.
class TimesReporter final : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      times[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> times;
};

// Runs one benchmark in a child process of its own, so that neither inherits
// the heap the other left behind; returns its time per iteration (0 when it
// did not run).
double RunInChild(const char* name, int argc, char** argv) {
  int fds[2];
  if (::pipe(fds) != 0) return 0;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Fixed allocator thresholds, as a long-running viewer would settle on.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    QApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    std::string filter = std::string("--benchmark_filter=^") + name + "/";
    args.push_back(filter.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double time = reporter.times[name];
    (void)!::write(fds[1], &time, sizeof time);
    ::_exit(0);
  }
  ::close(fds[1]);
  double time = 0;
  if (pid < 0 || ::read(fds[0], &time, sizeof time) != sizeof time) time = 0;
  ::close(fds[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return time;
}

}  // namespace

// VOBIX_STARTUP_ROUNDS sets the number of rounds (7 by default).
// VOBIX_STARTUP_NAMED=1 compares the start on a named note file read off the
// window's thread with the same file read on it before the window, instead.
int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The 100 MB file is written, and flushed to the disk, before any timing.
  if (!TheMachine().ok) return 1;
  ::sync();
  int rounds = 7;
  if (const char* r = std::getenv("VOBIX_STARTUP_ROUNDS"); r != nullptr && std::atoi(r) > 0) rounds = std::atoi(r);
  const bool named = std::getenv("VOBIX_STARTUP_NAMED") != nullptr;
  const char* const measured = named ? "BM_NamedFileReadAside" : "BM_StartupToFirstNote";
  const char* const yardstick = named ? "BM_NamedFileReadFirst" : "BM_LoadPlusEmptyWindow";
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    const double startup = RunInChild(measured, argc, argv);
    const double base = RunInChild(yardstick, argc, argv);
    if (startup <= 0 || base <= 0) {
      std::fprintf(stderr, "round %d: a side did not run\n", round + 1);
      return 1;
    }
    ratios.push_back(startup / base);
    std::printf("round %d: %s %.1f ms, %s %.1f ms, ratio %.3f\n", round + 1, measured, startup, yardstick, base,
                startup / base);
    std::fflush(stdout);
  }
  std::printf("%s / %s = %.3f (median of %d rounds)\n", measured, yardstick, vobix::bench::Median(ratios), rounds);
  return 0;
}
