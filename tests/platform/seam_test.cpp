// The POSIX side of the platform's interfaces that the Windows build has as
// well: paths, folders, the open file's identity and the change wake.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/change_wake.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "tests/platform/temp_dir.h"

namespace vobix {
namespace {

using vobix::testing::SetMtime;
using vobix::testing::TempDir;
using vobix::testing::WriteText;

// Slashes at the end do not count, so "/home/ann/Palm//" still has the name "Palm". The root has
// neither parent nor name. A backslash is an ordinary character here, which makes the whole of
// "C:\\Palm\\notes" one relative name.
TEST(Paths, SplitAndJoinAtSlashesOnly) {
  struct Case {
    std::string path;
    bool absolute;
    std::string parent;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"/home/ann/Palm/VobixDB.pdb", true, "/home/ann/Palm", "VobixDB.pdb"},
      {"/home/ann/Palm//", true, "/home/ann", "Palm"},
      {"/home", true, "/", "home"},
      {"/", true, "", ""},
      {"notes/out", false, "notes", "out"},
      {"notes", false, "", "notes"},
      {"C:\\Palm\\notes", false, "", "C:\\Palm\\notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
    EXPECT_EQ(ParentFolder(c.path), c.parent);
    EXPECT_EQ(FileNameOf(c.path), c.name);
  }
  EXPECT_EQ(JoinPath("out", "Vobix!_1.bmp"), "out/Vobix!_1.bmp");
  EXPECT_EQ(JoinPath("out/", "Vobix!_1.bmp"), "out/Vobix!_1.bmp");
  // Unlike ParentFolder, which gives an empty string for a bare name, this gives a folder that can
  // be opened.
  EXPECT_EQ(FolderOfFile("Vobix!_1.bmp"), ".");
  EXPECT_EQ(PathSeparator(), '/');
}

// The list runs from the top folder down and leaves out the TempDir itself, which was there
// before. RemoveEmptyFolders takes the list in that order and must still clear the nested folders,
// as the check on "a" shows.
TEST(Folders, AreMadeWithTheMissingOnesAboveAndOnlyThoseAreRecorded) {
  TempDir dir;
  std::vector<std::string> created;
  int error = 0;
  ASSERT_TRUE(MakeFolders(dir / "a/b/c", &created, &error));
  EXPECT_EQ(created, (std::vector<std::string>{dir / "a", dir / "a/b", dir / "a/b/c"}));
  EXPECT_EQ(KindOfPath(dir / "a/b/c", &error), PathKind::kFolder);
  EXPECT_TRUE(CanMakeFileIn(dir / "a/b/c", &error));
  RemoveEmptyFolders(created);
  EXPECT_EQ(KindOfPath(dir / "a", &error), PathKind::kMissing);
  EXPECT_EQ(error, ENOENT);

  ASSERT_TRUE(WriteText(dir / "file", "x"));
  // Emptied so that the check below speaks only of the failed call.
  created.clear();
  EXPECT_FALSE(MakeFolders(dir / "file/below", &created, &error));
  EXPECT_EQ(error, ENOTDIR);
  EXPECT_TRUE(created.empty());
  EXPECT_EQ(WhyFileNotWritable(dir.path()), EISDIR);
}

// Both texts are five bytes long and get the same time, so size and time cannot tell the files
// apart and only Identity can. The two exist side by side until the rename, so they cannot share
// an inode.
TEST(ReadOnlyFile, TellsAFileReplacedUnderTheSameNameWithTheSameTime) {
  TempDir dir;
  const std::string file = dir / "VobixDB.pdb";
  const std::string other = dir / "incoming";
  ASSERT_TRUE(WriteText(file, "first"));
  ASSERT_TRUE(WriteText(other, "other"));
  ASSERT_TRUE(SetMtime(file, 1614834367, 123456700));
  ASSERT_TRUE(SetMtime(other, 1614834367, 123456700));
  int error = 0;
  const ReadOnlyFile before = ReadOnlyFile::Open(file, &error);
  ASSERT_TRUE(before);
  ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0);
  const ReadOnlyFile after = ReadOnlyFile::Open(file, &error);
  ASSERT_TRUE(after);
  EXPECT_EQ(after.LastWrite(), before.LastWrite());
  EXPECT_EQ(after.Size(), before.Size());
  EXPECT_NE(after.Identity(), before.Identity());
  EXPECT_FALSE(ReadOnlyFile::Open(dir.path(), &error));
  EXPECT_EQ(error, EISDIR);
}

TEST(ChangeWake, WakesWhenAFileInTheFolderIsWrittenAndNotOtherwise) {
  TempDir dir;
  const auto wake = FolderChangeWake::Watch(dir.path());
  ASSERT_NE(wake, nullptr);
  // A zero wait only polls; nothing has been written yet.
  EXPECT_FALSE(wake->Wait(0));
  ASSERT_TRUE(WriteText(dir / "VobixDB.pdb", "notes"));
  // WriteText has closed the file before this call, so the wait is for a change already made, and
  // the limit is used up only on failure.
  EXPECT_TRUE(wake->Wait(5000));
  // The wake above must have used up all that the one write caused.
  EXPECT_FALSE(wake->Wait(0));
  EXPECT_EQ(FolderChangeWake::Watch(dir / "missing"), nullptr);
}

}  // namespace
}  // namespace vobix
