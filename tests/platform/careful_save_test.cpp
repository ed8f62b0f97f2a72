// The careful save's rewrite in place against a disk that fails: writes that
// stop halfway, a flush that fails, and a failure that lasts. The old bytes
// are copied aside before the first byte is written and put back after a
// failure; the copy goes only once the new bytes are on the disk.

#include "platform/careful_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/platform/temp_dir.h"
#include "tests/platform/write_faults.h"

namespace vobix {
namespace {

using testing::TempDir;
using testing::WriteFaults;
using Bytes = std::vector<std::uint8_t>;
using Status = SaveResult::Status;

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// The user's temporary folder pointed at a folder of the test's own.
class TempFolderOfOurOwn {
 public:
  explicit TempFolderOfOurOwn(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TempFolderOfOurOwn() {
    if (old_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", old_.c_str(), 1);
  }
  TempFolderOfOurOwn(const TempFolderOfOurOwn&) = delete;
  TempFolderOfOurOwn& operator=(const TempFolderOfOurOwn&) = delete;

 private:
  std::string old_;
};

// A file with a second name is rewritten in place (a rename would part the
// names); its writes and flushes fail as each case says.
TEST(CarefulSave, AFailedRewriteInPlacePutsTheOldBytesBack) {
  struct Case {
    const char* name;
    std::int64_t bytesBeforeFailing;
    int failingWrites;
    int failingFlushes;
    Status status;
    bool oldBytesBack;
    bool copyKept;
  };
  const Case cases[] = {
      {"a write fails halfway", 3000, 1, 0, Status::kWriteFailed, true, false},
      {"the first write fails", 0, 1, 0, Status::kWriteFailed, true, false},
      {"the flush of the new bytes fails", 0, 0, 1, Status::kCloseFailed, true, false},
      {"every write fails, putting back too", 3000, -1, 0, Status::kWriteFailed, false, true},
      {"nothing fails", 0, 0, 0, Status::kSaved, false, false},
  };
  const Bytes old(5000, 0x33);
  const Bytes header(14, 0x42), info(40, 0x28), rows(8000, 0x5A);
  Bytes fresh = header;
  fresh.insert(fresh.end(), info.begin(), info.end());
  fresh.insert(fresh.end(), rows.begin(), rows.end());
  const std::span<const std::uint8_t> parts[] = {header, info, rows};

  for (const SaveDurability durability : {SaveDurability::kFlushToDisk, SaveDurability::kNoFlush}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (durability == SaveDurability::kNoFlush ? ", not flushed" : ""));
      TempDir dir;
      const std::string tmp = dir / "tmp";
      ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
      const TempFolderOfOurOwn temp(tmp);
      const std::string file = dir / "note.bmp";
      const std::string other = dir / "other name.bmp";
      ASSERT_TRUE(testing::WriteText(file, std::string(old.begin(), old.end())));
      ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
      struct stat before {};
      ASSERT_EQ(::stat(file.c_str(), &before), 0);

      testing::InjectWriteFaults(WriteFaults{static_cast<std::uint64_t>(before.st_dev),
                                             static_cast<std::uint64_t>(before.st_ino), c.bytesBeforeFailing,
                                             c.failingWrites, c.failingFlushes});
      const SaveResult result = SaveFileCarefully(file, parts, durability);
      testing::ClearWriteFaults();

      EXPECT_EQ(result.status, c.status);
      struct stat after {};
      ASSERT_EQ(::stat(file.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
      const Bytes now = ReadBytes(file);
      if (c.status == Status::kSaved) {
        EXPECT_EQ(now, fresh);
      } else if (c.oldBytesBack) {
        EXPECT_EQ(now, old);
      } else {
        EXPECT_NE(now, old);
      }
      EXPECT_EQ(ReadBytes(other), now);
      const std::vector<std::string> copies = Entries(tmp);
      if (!c.copyKept) {
        EXPECT_TRUE(copies.empty()) << copies.front();
        continue;
      }
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(copies.front().rfind("note.bmp.old-", 0), 0u) << copies.front();
      EXPECT_EQ(ReadBytes(tmp + "/" + copies.front()), old) << "the user still has the old bytes";
      struct stat copy {};
      ASSERT_EQ(::stat((tmp + "/" + copies.front()).c_str(), &copy), 0);
      EXPECT_EQ(copy.st_mode & 0077, 0u) << "readable by the user alone";
    }
  }
}

// Without a place for the copy nothing is written at all.
TEST(CarefulSave, NoRewriteInPlaceWithoutACopyOfTheOldBytes) {
  TempDir dir;
  const TempFolderOfOurOwn temp(dir / "no such folder");
  const std::string file = dir / "note.bmp";
  const std::string other = dir / "other name.bmp";
  ASSERT_TRUE(testing::WriteText(file, "old bytes"));
  ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
  const Bytes fresh(100, 0x5A);
  const std::span<const std::uint8_t> parts[] = {fresh};
  for (const SaveDurability durability : {SaveDurability::kFlushToDisk, SaveDurability::kNoFlush}) {
    EXPECT_EQ(SaveFileCarefully(file, parts, durability).status, Status::kCannotCreate);
    const Bytes now = ReadBytes(file);
    EXPECT_EQ(std::string(now.begin(), now.end()), "old bytes");
  }
  // An empty file has nothing to lose: it is written.
  ASSERT_TRUE(testing::WriteText(file, ""));
  EXPECT_EQ(SaveFileCarefully(file, parts, SaveDurability::kFlushToDisk).status, Status::kSaved);
  EXPECT_EQ(ReadBytes(other), fresh);
}

}  // namespace
}  // namespace vobix
