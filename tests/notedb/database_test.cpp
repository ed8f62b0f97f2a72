// Loading from a file and clearing the store.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/outcome_messages.h"
#include "notedb/vobix_database.h"
#include "tests/platform/temp_dir.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix {
namespace {

using writer::Body;
using writer::Bytes;
using writer::NoteDb;
using writer::Record;

// Gives a test its own temporary folder. GoogleTest builds a new fixture object for every test, so
// names such as good.pdb can be used again without one test reading another's file.
class DatabaseFiles : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running; with an empty folder path, write()
  // would aim at /notes.pdb and the like in the root folder.
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << "no temporary folder"; }

  // EXPECT_TRUE, because ASSERT_TRUE cannot stand in a function that returns a value. After a
  // failed write the path is still returned and the test goes on.
  std::string write(const std::string& name, const NoteDb& db) {
    const std::string path = dir_ + "/" + name;
    EXPECT_TRUE(db.writeTo(path));
    return path;
  }

  // The ids come in store order, so comparing them checks the order of the notes too.
  static std::vector<int> ids(const CVobixDatabase& db) {
    std::vector<int> out;
    for (const auto& note : db.m_notes) out.push_back(note->m_nRecordId);
    return out;
  }

  vobix::testing::TempDir folder_;
  // Must stay declared after folder_: members are initialised in the order of their declaration,
  // and this one calls folder_.path().
  const std::string& dir_ = folder_.path();
};

TEST_F(DatabaseFiles, LoadsAFileAndRecordsItsLastWriteTime) {
  const std::string path =
      write("notes.pdb", NoteDb().record(Record(7).body(Body().line(1, 2, 3, 4))).record(Record(8)));
  // 2020-01-01T00:00:00.1234567Z
  ASSERT_TRUE(vobix::testing::SetMtime(path, 1577836800, 123456700));
  CVobixDatabase db;
  const LoadResult r = db.Load(path);
  EXPECT_TRUE(r.added);
  EXPECT_EQ(ids(db), (std::vector<int>{7, 8}));
  EXPECT_EQ(db.m_nStatus, LOAD_OK);
  EXPECT_TRUE(LoadMessages(path, r).empty());
  ASSERT_TRUE(r.lastWrite);
  // Units of 100 ns since 1601: 1577836800 s plus the 11644473600 s from 1601 to 1970 is
  // 13222310400 s, times 10,000,000, plus 123456700 / 100 = 1234567.
  EXPECT_EQ(r.lastWrite->ToU64(), 132223104001234567u);
}

TEST_F(DatabaseFiles, TimeIsRecordedWhenNoRecordCanBeRead) {
  const std::string path = write("empty.pdb", NoteDb());
  CVobixDatabase db;
  const LoadResult r = db.Load(path);
  // A file without records adds nothing, yet it counts as opened: it has a time, the status is
  // LOAD_OK and no message is due.
  EXPECT_FALSE(r.added);
  ASSERT_TRUE(r.lastWrite);
  EXPECT_NE(r.lastWrite->ToU64(), 0u);
  EXPECT_EQ(db.m_nStatus, LOAD_OK);
  EXPECT_TRUE(LoadMessages(path, r).empty());
}

TEST_F(DatabaseFiles, CannotOpen) {
  const std::string good = write("good.pdb", NoteDb().record(Record(1)));
  const std::string damaged =
      write("damaged.pdb", NoteDb().record(Record(2).dataLength(0).body(Bytes{})));
  const std::string paths[] = {dir_ + "/missing.pdb", dir_, vobix::testing::kNullDevice};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    CVobixDatabase db;
    // These two loads give the store a note and a status other than LOAD_OK; without them the
    // checks below could not show that the status is reset and the note kept.
    ASSERT_TRUE(db.Load(good).added);
    EXPECT_FALSE(db.Load(damaged).added);
    ASSERT_EQ(db.m_nStatus, LOAD_DAMAGED);
    // The status is reset even so; the store stays as it was, and no time
    // is told.
    const LoadResult r = db.Load(path);
    EXPECT_FALSE(r.added);
    EXPECT_EQ(LoadMessages(path, r),
              std::vector<std::string>{"Cannot Open Vobix Image File \"" + path + "\""});
    EXPECT_EQ(db.m_nStatus, LOAD_OK);
    EXPECT_FALSE(r.lastWrite);
    EXPECT_EQ(ids(db), std::vector<int>{1});
  }
}

TEST_F(DatabaseFiles, TheResultSaysWhetherAndWhyTheFileOpened) {
  const std::string good = write("good.pdb", NoteDb().record(Record(1)));
  const std::string damaged =
      write("damaged.pdb", NoteDb().record(Record(2).dataLength(0).body(Bytes{})));
  const std::string empty = write("empty.pdb", NoteDb());
  struct Case {
    std::string path;
    LoadResult::Failure failure;
    int error;
    std::string reason;
    int status;
    bool added;
  };
  // The null device is turned down for not being a regular file, so its error stays 0 and the
  // reason has a text of its own; the other two failures carry an errno value.
  const Case cases[] = {
      {good, LoadResult::Failure::kNone, 0, "", LOAD_OK, true},
      {damaged, LoadResult::Failure::kNone, 0, "", LOAD_DAMAGED, false},
      {empty, LoadResult::Failure::kNone, 0, "", LOAD_OK, false},
      {dir_ + "/missing.pdb", LoadResult::Failure::kCannotOpen, ENOENT,
       "No such file or directory", LOAD_OK, false},
      {dir_, LoadResult::Failure::kCannotOpen, EISDIR, "Is a directory", LOAD_OK, false},
      {vobix::testing::kNullDevice, LoadResult::Failure::kNotRegular, 0, "not a regular file", LOAD_OK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CVobixDatabase db;
    const LoadResult r = db.Load(c.path);
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_EQ(r.opened(), c.failure == LoadResult::Failure::kNone);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.Reason(), c.reason);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.status, db.m_nStatus);
    EXPECT_EQ(r.added, c.added);
    EXPECT_EQ(r.lastWrite.has_value(), r.opened());
  }
}

TEST_F(DatabaseFiles, LoadsAppendAndClearEmpties) {
  const std::string a = write("a.pdb", NoteDb().record(Record(1)).record(Record(2)));
  const std::string b = write("b.pdb", NoteDb().record(Record(3)));
  CVobixDatabase db;
  db.Clear();  // nothing to do on an empty store
  EXPECT_TRUE(db.Load(a).added);
  EXPECT_TRUE(db.Load(b).added);
  // The second load puts its notes behind those of the first.
  EXPECT_EQ(ids(db), (std::vector<int>{1, 2, 3}));
  db.Clear();
  EXPECT_TRUE(db.m_notes.empty());
  EXPECT_TRUE(db.Load(b).added);
  EXPECT_EQ(ids(db), std::vector<int>{3});
}

TEST_F(DatabaseFiles, LoadReadsLargeFilesWhole) {
  NoteDb big;
  const writer::Picture pic = writer::TestPicture(160, 124, 8, 5);
  // At 8 bits a 160 x 124 picture has 19,840 pixel bytes, so 200 of them come to nearly 4 MB.
  for (int i = 0; i < 200; ++i) big.record(Record(i).body(Body().picture(pic)));
  const std::string path = write("big.pdb", big);
  CVobixDatabase db;
  EXPECT_TRUE(db.Load(path).added);
  EXPECT_EQ(db.m_notes.size(), 200u);
  EXPECT_EQ(db.m_nStatus, LOAD_OK);
}

}  // namespace
}  // namespace vobix
