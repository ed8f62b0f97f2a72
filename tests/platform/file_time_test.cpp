/*
 * Checks the queries that tell regular files from everything else, using real files, folders,
 * FIFOs and devices. A modification time set through SetMtime has to come back as the same
 * FILETIME from GetFileLastWriteTime and from ProbeFile, and ReadRegularFile has to keep to its
 * size limit. Paths that hold no regular file must be turned down without blocking.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <vector>

#include "platform/file_time.h"
#include "platform/files.h"
#include "tests/platform/temp_dir.h"

namespace vobix {
namespace {

using vobix::testing::SetMtime;
using vobix::testing::TempDir;
using vobix::testing::WriteText;

TEST(GetFileLastWriteTime, KeepsSubSecondPrecisionAsFileTime) {
  TempDir dir;
  const std::string file = dir / "notes.pdb";
  ASSERT_TRUE(WriteText(file, "x"));
  // 2021-03-04 05:06:07.1234567 UTC; the last 100 ns digit's remainder drops.
  ASSERT_TRUE(SetMtime(file, 1614834367, 123456789));
  FILETIME ft;
  ASSERT_TRUE(GetFileLastWriteTime(file, &ft));
  // A FILETIME counts 100 ns steps from 1601: the seconds times 10000000, then 123456789 ns / 100
  // = 1234567, then the steps between 1601 and 1970.
  EXPECT_EQ(ft.ToU64(), 1614834367ULL * 10000000ULL + 1234567ULL + 116444736000000000ULL);

  // 123456900 ns is 1234569 steps, just two more than before; times cut to microseconds would
  // compare as equal.
  ASSERT_TRUE(SetMtime(file, 1614834367, 123456900));
  FILETIME later;
  ASSERT_TRUE(GetFileLastWriteTime(file, &later));
  EXPECT_EQ(CompareFileTime(later, ft), 1);
  EXPECT_EQ(CompareFileTime(ft, later), -1);
  EXPECT_EQ(CompareFileTime(ft, ft), 0);
}

TEST(GetFileLastWriteTime, LeavesTheTimeAloneWhenNoRegularFileOpens) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zeroLink = dir / "zero";
  ASSERT_EQ(::symlink("/dev/zero", zeroLink.c_str()), 0);
  // A value unlike zero or a real time of these files, so a failed call that still wrote to ft
  // would be noticed.
  const FILETIME marker = FILETIME::FromU64(0x0123456789ABCDEFULL);
  // A FIFO, a device and a link to one have times of their own, but no load
  // would open them: they count as files that do not open.
  for (const std::string& path : {dir / "missing", dir.path(), std::string(), fifo,
                                  std::string("/dev/null"), zeroLink}) {
    SCOPED_TRACE(path);
    FILETIME ft = marker;
    EXPECT_FALSE(GetFileLastWriteTime(path, &ft));
    EXPECT_EQ(ft, marker);
  }
}

TEST(ProbeFile, TellsWhatIsAtThePath) {
  TempDir dir;
  const std::string file = dir / "notes.pdb";
  ASSERT_TRUE(WriteText(file, "abc"));
  ASSERT_TRUE(SetMtime(file, 1614834367, 0));
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zeroLink = dir / "zero";
  ASSERT_EQ(::symlink("/dev/zero", zeroLink.c_str()), 0);

  const FileProbe regular = ProbeFile(file);
  EXPECT_EQ(regular.kind, FileKind::kRegular);
  EXPECT_EQ(regular.size, 3u);
  FILETIME ft;
  ASSERT_TRUE(GetFileLastWriteTime(file, &ft));
  EXPECT_EQ(regular.lastWrite, ft);

  EXPECT_EQ(ProbeFile(dir / "missing").kind, FileKind::kMissing);
  // A missing parent folder counts as a missing file, not as an error of its own.
  EXPECT_EQ(ProbeFile(dir / "missing/deeper/notes.pdb").kind, FileKind::kMissing);
  for (const std::string& path : {dir.path(), fifo, std::string("/dev/null"), zeroLink}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ProbeFile(path).kind, FileKind::kNotRegular);
    EXPECT_FALSE(IsRegularFile(path));
  }
  // The same FIFO is the same; another one in its place is not.
  EXPECT_EQ(ProbeFile(fifo), ProbeFile(fifo));
  const FileProbe before = ProbeFile(fifo);
  // The second FIFO is made while the first still exists, so the two cannot share an inode number;
  // removing the first beforehand could let the number be used again.
  const std::string other = dir / "other";
  ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
  ASSERT_EQ(::rename(other.c_str(), fifo.c_str()), 0);
  EXPECT_NE(ProbeFile(fifo), before);
}

TEST(ReadRegularFile, ReadsWholeRegularFilesOnly) {
  TempDir dir;
  const std::string file = dir / "users";
  ASSERT_TRUE(WriteText(file, "0123456789"));
  // Starts with one byte in it, so a read that appended would give 11 and not 10.
  std::vector<std::uint8_t> bytes{1};
  EXPECT_EQ(ReadRegularFile(file, 10, &bytes), ReadFileResult::kOk);
  EXPECT_EQ(bytes.size(), 10u);
  // The limit is inclusive: 10 bytes pass with a limit of 10 and fail with 9, and the failure also
  // empties the vector.
  EXPECT_EQ(ReadRegularFile(file, 9, &bytes), ReadFileResult::kTooLarge);
  EXPECT_TRUE(bytes.empty());
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Neither blocks waiting for a writer nor reads forever.
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path(), dir / "missing"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ReadRegularFile(path, 1u << 20, &bytes), ReadFileResult::kCannotOpen);
  }
}

}  // namespace
}  // namespace vobix
