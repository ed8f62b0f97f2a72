#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file_time.h"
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
  EXPECT_EQ(ft.ToU64(), 1614834367ULL * 10000000ULL + 1234567ULL + 116444736000000000ULL);

  ASSERT_TRUE(SetMtime(file, 1614834367, 123456900));
  FILETIME later;
  ASSERT_TRUE(GetFileLastWriteTime(file, &later));
  EXPECT_EQ(CompareFileTime(later, ft), 1);
  EXPECT_EQ(CompareFileTime(ft, later), -1);
  EXPECT_EQ(CompareFileTime(ft, ft), 0);
}

TEST(GetFileLastWriteTime, LeavesTheTimeAloneWhenNoFileOpens) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const FILETIME marker = FILETIME::FromU64(0x0123456789ABCDEFULL);
  for (const std::string& path : {dir / "missing", dir.path(), std::string()}) {
    SCOPED_TRACE(path);
    FILETIME ft = marker;
    EXPECT_FALSE(GetFileLastWriteTime(path, &ft));
    EXPECT_EQ(ft, marker);
  }
  // A FIFO opens at once without a writer and has a time of its own.
  FILETIME ft = marker;
  EXPECT_TRUE(GetFileLastWriteTime(fifo, &ft));
}

}  // namespace
}  // namespace vobix
