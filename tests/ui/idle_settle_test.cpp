// The idle wiring against real HotSyncs on the real clock: files rewritten in
// place with pauses, and note files that come into being in folders that did
// not exist. Nothing but the watch and its timers wakes the loop.

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "app/app_strings.h"
#include "app/vobix_viewer_app.h"
#include "platform/files.h"
#include "tests/ui/frame_fixture.h"
#include "ui/idle_driver.h"

namespace vobix {
namespace {

using vobix::testing::AppWorld;
using vobix::testing::FrameWorld;
using Strings = std::vector<std::string>;
using std::chrono::milliseconds;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the loop until `done` holds at an idle pass, or for at most `limitMs`;
// returns the milliseconds taken.
qint64 RunUntil(const std::function<bool()>& done, int limitMs) {
  QEventLoop loop;
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   &loop, [&] {
                     if (done()) loop.quit();
                   });
  QElapsedTimer elapsed;
  elapsed.start();
  loop.exec();
  return elapsed.elapsed();
}

// Writes bytes in place over the file in pieces, sleeping between them.
void WriteInPlace(const std::string& file, const std::string& bytes, std::size_t pieces,
                  milliseconds pause) {
  std::FILE* f = std::fopen(file.c_str(), "r+b");
  if (f == nullptr) return;
  if (::ftruncate(fileno(f), 0) != 0) return;
  std::fflush(f);
  const std::size_t piece = bytes.size() / pieces + 1;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    if (at > 0) std::this_thread::sleep_for(pause);
    std::fwrite(bytes.data() + at, 1, std::min(piece, bytes.size() - at), f);
    std::fflush(f);
  }
  std::fclose(f);
}

TEST(IdleSettle, InPlaceRewritesAreLoadedOnceSettled) {
  struct Case {
    const char* name;
    std::size_t pieces;
    int pauseMs;
    std::vector<int> ids;
    Strings said;
  };
  const Case cases[] = {
      {"half, pause, rest", 2, 400, FrameWorld::Ids(8), {}},
      {"small chunks over two seconds", 20, 100, FrameWorld::Ids(8), {}},
      {"the note on show removed", 2, 400, FrameWorld::Ids(7), {std::string(kNoteDeleted)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameWorld w;
    w.Start({{"Zoe", FrameWorld::Ids(8)}}, "Zoe");
    ASSERT_TRUE(w.ok);
    CVobixViewerApp& app = w.world.app;
    app.SetSettleInterval(CVobixViewerApp::kDefaultSettleMs);
    IdleDriver idle(app, w.frame.get());
    app.SelectNote(7);
    const std::string file = w.world.noteFile("Zoe");
    AppWorld::writeNotes(w.world.dir / "next.pdb", c.ids);
    const std::string bytes = ReadBytes(w.world.dir / "next.pdb");

    std::atomic<bool> written{false};
    std::thread hotSync([&] {
      std::this_thread::sleep_for(milliseconds(100));
      WriteInPlace(file, bytes, c.pieces, milliseconds(c.pauseMs));
      written = true;
    });
    // Done once the whole file is written and its time is the recorded one.
    QElapsedTimer sinceWritten;
    RunUntil(
        [&] {
          if (!written) return false;
          if (!sinceWritten.isValid()) sinceWritten.start();
          const FileProbe now = ProbeFile(file);
          return now.lastWrite == app.GetRecordedFileTime() && now.size == bytes.size();
        },
        10000);
    hotSync.join();
    EXPECT_TRUE(sinceWritten.isValid());
    // The settle interval and some slack for a busy machine.
    EXPECT_LT(sinceWritten.elapsed(), CVobixViewerApp::kDefaultSettleMs + 1500);
    EXPECT_EQ(w.world.messages.messages(), c.said);
    EXPECT_EQ(app.NoteCount(), static_cast<int>(c.ids.size()));
    EXPECT_EQ(app.CurrentNoteIndex(), c.said.empty() ? 7 : 0);
  }
}

// A sync tool goes on writing other files into the note file's folder for
// seconds after the note file is done: the notes come up while it still
// writes, one settle interval after the note file last changed.
TEST(IdleSettle, OtherFilesWrittenBesideTheNoteFileHoldNothingBack) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(8)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CVobixViewerApp& app = w.world.app;
  app.SetSettleInterval(CVobixViewerApp::kDefaultSettleMs);
  IdleDriver idle(app, w.frame.get());
  const std::string file = w.world.noteFile("Zoe");
  const std::string folder = std::filesystem::path(file).parent_path().string();
  std::atomic<bool> busy{true};
  std::thread syncTool([&] {
    AppWorld::writeNotes(file, FrameWorld::Ids(3), AppWorld::kT0 + 60);
    for (int i = 0; i < 60; ++i) {
      std::this_thread::sleep_for(milliseconds(100));
      std::ofstream(folder + "/other" + std::to_string(i % 5) + ".pdb") << i;
    }
    busy = false;
  });
  bool shownWhileBusy = false;
  RunUntil(
      [&] {
        if (app.NoteCount() != 3) return false;
        shownWhileBusy = busy;
        return true;
      },
      10000);
  syncTool.join();
  EXPECT_EQ(app.NoteCount(), 3);
  EXPECT_TRUE(shownWhileBusy) << "the notes waited for the other files";
}

TEST(IdleSettle, ANoteFileInAFolderMadeLaterComesUpWithoutInput) {
  enum class Start { kLastSyncIntoNewFolder, kFolderDeletedAndMadeAgain, kSwitchToUserWithoutFolder };
  for (const Start start : {Start::kLastSyncIntoNewFolder, Start::kFolderDeletedAndMadeAgain,
                            Start::kSwitchToUserWithoutFolder}) {
    SCOPED_TRACE(static_cast<int>(start));
    FrameWorld w;
    std::string file;
    if (start == Start::kLastSyncIntoNewFolder) {
      // No install-aide library: the last synchronised file is the one shown.
      std::filesystem::remove(w.world.home() + "InstAide.dll");
      file = w.world.dir / "later/Palm/Zoe/Vobix/VobixDB.pdb";
      w.world.writeRegistry({file, w.world.home(), AppWorld::kDir, AppWorld::kFile});
      w.world.app.InitInstanceBeforeWindow();
      ASSERT_EQ(w.world.app.GetCurrentFile(), file);
    } else {
      w.Start({{"Zoe", FrameWorld::Ids(3)}, {"Adam", FrameWorld::Ids(2)}}, "Zoe");
      ASSERT_TRUE(w.ok);
      file = w.world.noteFile(start == Start::kSwitchToUserWithoutFolder ? "Adam" : "Zoe");
      std::filesystem::remove_all(std::filesystem::path(file).parent_path().parent_path());
      if (start == Start::kSwitchToUserWithoutFolder) {
        w.world.app.SetCurrentFile(file);
        w.world.app.ReloadNotes();
      }
    }
    CVobixViewerApp& app = w.world.app;
    w.world.messages.clear();
    IdleDriver idle(app, w.frame.get(), IdleDriver::kLookoutMs / 20);
    std::thread hotSync([&] {
      std::this_thread::sleep_for(milliseconds(300));
      AppWorld::writeNotes(file + ".part", {1, 2, 3, 43}, AppWorld::kT0 + 600);
      std::filesystem::rename(file + ".part", file);
    });
    const qint64 took = RunUntil([&] { return app.NoteCount() == 4; }, 10000);
    hotSync.join();
    EXPECT_EQ(app.NoteCount(), 4);
    EXPECT_LT(took, 2 * IdleDriver::kLookoutMs + 1000);
    EXPECT_EQ(w.world.messages.messages(), Strings{});
    EXPECT_FALSE(idle.lookout().isActive());
  }
}

}  // namespace
}  // namespace vobix
