// The change watch against HotSyncs that rewrite the note file in place,
// files that come late, and things at the note path that are no file. The
// settling is timed by a clock the test moves.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app_strings.h"
#include "tests/app/app_world.h"

namespace vobix {
namespace {

using testing::AppWorld;
using testing::SetMtime;
using testing::WriteText;
using Strings = std::vector<std::string>;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Eight notes on show from a user's note file, watched with an 800 ms settle
// interval on the test's clock.
struct Watching : AppWorld {
  static constexpr int kSettleMs = 800;
  std::int64_t now = 0;
  std::string file = noteFile("u0");
  long long mtime = kT0;

  Watching() {
    writeUsers({{"u0", false}});
    writeNotes(file, {1, 2, 3, 4, 5, 6, 7, 8});
    writeRegistryFor("u0");
    profile.values[testing::FakeProfileStore::Key("Watch", "SettleMs")] = kSettleMs;
    app.SetClock([this] { return now; });
    app.InitInstanceBeforeWindow();
    app.InitInstanceAfterWindow();
    app.SelectNote(7);  // End: " Note 8 Of 8 "
  }
  // Idle calls every `step` ms for `ms` ms.
  void idle(int ms, int step = 50) {
    for (int t = 0; t <= ms; t += step) {
      app.OnIdle(0);
      app.OnIdle(1);
      now += step;
    }
  }
  // Writes bytes over the file in place (no new file), stamped one second on.
  void writeInPlace(const std::string& bytes, bool truncate) {
    std::FILE* f = std::fopen(file.c_str(), truncate ? "wb" : "ab");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_TRUE(SetMtime(file, ++mtime, 0));
  }
  std::string notesBytes(const std::vector<int>& ids) {
    const std::string scratch = dir / "scratch.pdb";
    writeNotes(scratch, ids);
    return ReadBytes(scratch);
  }
};

TEST(WatchSettle, InPlaceRewriteWithAPauseKeepsTheNoteAndSaysNothing) {
  Watching w;
  ASSERT_EQ(w.app.GetSettleInterval(), Watching::kSettleMs);
  const std::string bytes = w.notesBytes({1, 2, 3, 4, 5, 6, 7, 8});
  w.writeInPlace(bytes.substr(0, bytes.size() / 2), true);
  w.idle(400);  // the writer's pause
  EXPECT_EQ(w.window.repaints, 0) << "a half-written file is not loaded";
  w.writeInPlace(bytes.substr(bytes.size() / 2), false);
  w.idle(Watching::kSettleMs + 100);
  EXPECT_EQ(w.window.repaints, 1);
  EXPECT_EQ(w.messages.messages(), Strings{});
  EXPECT_EQ(w.app.CurrentNoteIndex(), 7);
  EXPECT_EQ(w.app.NoteCount(), 8);
}

TEST(WatchSettle, SmallChunksOverTwoSecondsAreLoadedOnceWhenDone) {
  Watching w;
  const std::string bytes = w.notesBytes({1, 2, 3, 4, 5, 6, 7, 8});
  const std::size_t chunk = bytes.size() / 20 + 1;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    w.writeInPlace(bytes.substr(at, chunk), at == 0);
    w.idle(100);
  }
  EXPECT_EQ(w.window.repaints, 0);
  w.idle(Watching::kSettleMs);
  EXPECT_EQ(w.window.repaints, 1);
  EXPECT_EQ(w.messages.messages(), Strings{});
  EXPECT_EQ(w.app.CurrentNoteIndex(), 7);
}

TEST(WatchSettle, RewriteWithoutTheNoteOnShowSaysSoOnce) {
  Watching w;
  const std::string bytes = w.notesBytes({1, 2, 3, 4, 5, 6, 7});
  w.writeInPlace(bytes.substr(0, 100), true);
  w.idle(300);
  w.writeInPlace(bytes.substr(100), false);
  w.idle(3000);
  EXPECT_EQ(w.messages.messages(), Strings{std::string(kNoteDeleted)});
  EXPECT_EQ(w.app.CurrentNoteIndex(), 0);
  EXPECT_EQ(w.window.repaints, 1);
}

TEST(WatchSettle, AChangeNotificationStartsTheIntervalAgainAndTheWaitIsReported) {
  Watching w;
  EXPECT_EQ(w.app.MsUntilNextCheck(), -1);
  w.writeInPlace(w.notesBytes({1, 2, 3, 4, 5, 6, 7, 8}), true);
  w.app.OnIdle(0);
  EXPECT_EQ(w.app.MsUntilNextCheck(), Watching::kSettleMs);
  w.now += 700;
  w.app.NoteFileTouched();
  w.now += 700;
  w.app.OnIdle(0);
  EXPECT_EQ(w.window.repaints, 0);
  EXPECT_EQ(w.app.MsUntilNextCheck(), 100);
  w.now += 100;
  w.app.OnIdle(0);
  EXPECT_EQ(w.window.repaints, 1);
  EXPECT_EQ(w.app.MsUntilNextCheck(), -1);
}

// A FIFO, a device or a folder at the note path: "cannot be opened" once per
// thing put there, never once per idle call.
TEST(WatchSettle, NoRegularFileAtTheNotePathIsReportedOncePerChange) {
  const std::string cannotOpen = "Cannot Open Vobix Image File \"";
  for (const char* kind : {"fifo", "/dev/zero", "/dev/null", "link to /dev/zero", "folder"}) {
    SCOPED_TRACE(kind);
    Watching w;
    const std::string k = kind;
    ASSERT_EQ(::unlink(w.file.c_str()), 0);
    if (k == "fifo") {
      ASSERT_EQ(::mkfifo(w.file.c_str(), 0600), 0);
    } else if (k == "folder") {
      ASSERT_EQ(::mkdir(w.file.c_str(), 0700), 0);
    } else {
      ASSERT_EQ(::symlink(k == "/dev/null" ? "/dev/null" : "/dev/zero", w.file.c_str()), 0);
    }
    w.idle(5000);
    ASSERT_EQ(w.messages.messages().size(), 2u) << "the open message, then the note on show is gone";
    EXPECT_EQ(w.messages.messages()[0], cannotOpen + w.file + "\"");
    EXPECT_EQ(w.messages.messages()[1], kNoteDeleted);
    EXPECT_EQ(w.app.NoteCount(), 0);
    EXPECT_TRUE(w.app.CurrentFileAbsent());
    // Starting over on it: the start-up load says it once, the watch never.
    w.messages.clear();
    w.app.ReloadNotes();
    w.idle(5000);
    EXPECT_EQ(w.messages.messages().size(), 1u);

    // The note file comes back: loaded without a word.
    std::filesystem::remove_all(w.file);
    w.writeNotes(w.file, {1, 2}, w.mtime + 10);
    w.idle(2000);
    EXPECT_EQ(w.messages.messages().size(), 1u);
    EXPECT_EQ(w.app.NoteCount(), 2);
    EXPECT_FALSE(w.app.CurrentFileAbsent());
  }
}

TEST(WatchSettle, AnotherFifoInThePlaceOfOneIsAChange) {
  Watching w;
  ASSERT_EQ(::unlink(w.file.c_str()), 0);
  ASSERT_EQ(::mkfifo(w.file.c_str(), 0600), 0);
  w.idle(2000);
  EXPECT_EQ(w.messages.messages().size(), 2u);
  const std::string other = w.dir / "other-fifo";
  ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
  ASSERT_EQ(::rename(other.c_str(), w.file.c_str()), 0);
  w.idle(2000);
  EXPECT_EQ(w.messages.messages().size(), 3u) << "no note was on show: the open message alone";
}

// The current note file is missing: nothing is said, and the file is loaded
// once it is there, whatever folders had to be made first.
TEST(WatchSettle, AMissingNoteFileIsLoadedWhenItAppears) {
  struct Case {
    const char* name;
    bool folderGone;
  };
  for (const Case& c : {Case{"file deleted", false}, Case{"folder deleted and made again", true}}) {
    SCOPED_TRACE(c.name);
    Watching w;
    std::filesystem::remove_all(c.folderGone ? w.userDir("u0") : w.file);
    w.idle(3000);
    EXPECT_EQ(w.messages.messages(), Strings{});
    EXPECT_TRUE(w.app.CurrentFileAbsent());
    EXPECT_EQ(w.app.NoteCount(), 8) << "the notes on show stay until the file is back";
    w.writeNotes(w.file, {1, 2, 3, 4, 5, 6, 7, 8}, w.mtime + 10);
    w.idle(2000);
    EXPECT_EQ(w.messages.messages(), Strings{});
    EXPECT_EQ(w.window.repaints, 1);
    EXPECT_EQ(w.app.CurrentNoteIndex(), 7);
  }
}

TEST(WatchSettle, LastSyncPathIntoAFolderNotMadeYet) {
  // No install-aide library: the last synchronised file is the current one.
  AppWorld w;
  std::filesystem::remove(w.home() + "InstAide.dll");
  const std::string file = w.dir / "later/Palm/u0/Vobix/VobixDB.pdb";
  w.writeRegistry({file, w.home(), AppWorld::kDir, AppWorld::kFile});
  w.app.InitInstanceBeforeWindow();
  w.app.InitInstanceAfterWindow();
  ASSERT_EQ(w.app.GetCurrentFile(), file);
  ASSERT_EQ(w.messages.messages().size(), 1u) << "the start-up load's open message";
  for (int i = 0; i < 10; ++i) w.app.OnIdle(i % 2);
  EXPECT_EQ(w.messages.messages().size(), 1u);
  EXPECT_TRUE(w.app.CurrentFileAbsent());
  AppWorld::writeNotes(file, {5, 6});
  w.app.OnIdle(0);
  EXPECT_EQ(w.app.NoteCount(), 2);
  EXPECT_EQ(w.messages.messages().size(), 1u);
  EXPECT_EQ(w.window.repaints, 1);
}

}  // namespace
}  // namespace vobix
