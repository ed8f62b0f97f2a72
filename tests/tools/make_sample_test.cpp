// The sample generator's databases load cleanly and cover what the samples
// are for: every depth, compressed and plain rows, own colour tables.

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_database.h"
#include "platform/file_time.h"
#include "app/outcome_messages.h"

namespace vobix {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary directory of its own and runs the generator as a separate process,
// whose output is then loaded through the database class.
class MakeSampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vobix-sample-test-XXXXXX").string();
    // mkdtemp writes the real name over the X's in the buffer, so the pattern names the directory
    // only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error_code a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs vobix-make-sample and loads what it wrote.
  void make(const std::string& args, CVobixDatabase& db, std::vector<std::string>& said) {
    // A second call in the same test names the same file, so each database is loaded before the
    // next run.
    const fs::path file = dir_ / "notes.dat";
    // The quotes keep a path with spaces one shell word; args stays bare so that the shell splits
    // it into options.
    const std::string command = std::string("'") + VOBIX_MAKE_SAMPLE_BIN + "' '" + file.string() + "' " + args;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const LoadResult loaded = db.Load(file.string());
    const std::vector<std::string> messages = LoadMessages(file.string(), loaded);
    said.insert(said.end(), messages.begin(), messages.end());
    ASSERT_TRUE(loaded.added);
  }

  fs::path dir_;
};

TEST_F(MakeSampleTest, DefaultSampleCoversEveryDepthAndStorageForm) {
  CVobixDatabase db;
  std::vector<std::string> said;
  make("", db, said);
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(db.m_nStatus, LOAD_OK);
  ASSERT_EQ(db.m_notes.size(), 8u);
  std::set<int> depths;
  std::set<std::int32_t> ids;
  bool ownTable = false;
  for (const auto& note : db.m_notes) {
    const CVobixBitmap* bitmap = note->FirstBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->m_width, 160);
    EXPECT_EQ(bitmap->m_height, 124);
    depths.insert(bitmap->m_depth);
    ids.insert(note->m_nRecordId);
    const HeldDib held = bitmap->Hold();
    ASSERT_TRUE(held);
    const auto colours = held.info()->bmiHeader.biClrUsed;
    // A full table has two to the power of the depth colours, 16 at depth 4; any other count is
    // taken as the bitmap's own table.
    if (colours != (1u << bitmap->m_depth)) ownTable = true;
    // Something is drawn: not every pixel byte is the same.
    const std::uint8_t* bits = held.bits();
    const auto size = held.info()->bmiHeader.biSizeImage;
    // find_if returns the end when every byte equals the first, which is how a blank picture would
    // fail.
    EXPECT_NE(std::find_if(bits, bits + size, [&](std::uint8_t b) { return b != bits[0]; }), bits + size);
  }
  EXPECT_EQ(depths, (std::set<int>{1, 2, 4, 8}));
  EXPECT_EQ(ids.size(), 8u);
  EXPECT_TRUE(ownTable);
}

TEST_F(MakeSampleTest, VariantsGiveOtherNotesOfTheCountAsked) {
  CVobixDatabase sample;
  CVobixDatabase user;
  std::vector<std::string> said;
  make("--notes 3", sample, said);
  make("--notes 12 --variant Bob", user, said);
  EXPECT_TRUE(said.empty());
  ASSERT_EQ(sample.m_notes.size(), 3u);
  ASSERT_EQ(user.m_notes.size(), 12u);
  // A different count alone would not prove a variant, so the first notes' record ids are compared
  // too.
  EXPECT_NE(sample.m_notes[0]->m_nRecordId, user.m_notes[0]->m_nRecordId);
}

}  // namespace
}  // namespace vobix
