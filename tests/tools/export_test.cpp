// Runs the real vobix-export binary on files made by the note-database writer.

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bitmap/palettes.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_database.h"
#include "platform/terminal_text.h"
#include "tests/notedb/load_bytes.h"
#include "tests/tools/captured_run.h"
#include "tools/export/export_run.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix {
namespace {

namespace fs = std::filesystem;
using namespace vobix::writer;
using Json = nlohmann::json;

using RunResult = vobix::testing::CapturedRun;

std::string readText(const fs::path& path) { return vobix::testing::ReadWholeFile(path); }

// Splits at newlines without keeping them. A final newline adds no empty entry and an empty text
// gives no lines at all, while blank lines in the middle are kept. A missing last newline goes
// unnoticed, so tests that care about it compare the raw text.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each test writes its note files into a temporary folder of its own, runs the tool as a child
// process and checks the exit code, both output streams and the files left behind. The child's
// output is captured in stdout.txt and stderr.txt in that same folder, and the next run overwrites
// them; a RunResult keeps its own copy of the text.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X's inside this string, which therefore has to be writable. If it
    // fails, the fatal assertion in SetUp keeps the test body from running with an empty dir_.
    std::string pattern = (fs::temp_directory_path() / "vobix-export-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Open to the unprivileged user some tests run the tool as.
    chmod(dir_.c_str(), 0777);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed clean-up cannot fail a test that
    // has passed.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path write(const std::string& name, const NoteDb& db) {
    const fs::path path = dir_ / name;
    EXPECT_TRUE(db.writeTo(path.string()));
    return path;
  }

  // Whether the unprivileged user can start the tool at all: a build tree
  // under a private folder (such as root's home) keeps it out, and then the
  // cases that run as that user cannot say anything about the tool.
  static bool unprivilegedCanRunTool() {
    // The privileges are dropped in a forked child because the test process could not get them
    // back. Without the right to change users the child exits with 1, the answer is false, and the
    // cases that need the other user are skipped.
    const pid_t pid = fork();
    if (pid == 0) {
      // The order matters: groups first, then the group id, and the user id last, since after
      // setuid the process no longer has the right to change its groups. _exit leaves without
      // flushing the output buffers copied from the parent or running its exit handlers.
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
      _exit(access(VOBIX_EXPORT_BIN, X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Runs vobix-export; with `asUser` set, as an unprivileged user (uid and
  // gid 65534), and with fileSizeLimit, under that limit on file sizes.
  RunResult run(const std::vector<std::string>& args, bool asUser = false,
                rlim_t fileSizeLimit = RLIM_INFINITY) {
    std::vector<std::string> argv = {VOBIX_EXPORT_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return vobix::testing::RunCaptured(argv, dir_, [&] {
      // RunCaptured opens the two capture files before it calls this, so they are created with the
      // parent's rights even when the tool runs as the other user. Status 126 keeps a failed
      // change of user apart from the 127 of a program that did not start.
      if (asUser && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
      if (fileSizeLimit != RLIM_INFINITY) {
        // Both the soft and the hard limit are set, and they stay in force across exec. They also
        // cover stdout.txt and stderr.txt, so a test using the limit must expect little output.
        // Going over it raises SIGXFSZ, whose default action ends the process; that would show up
        // as exit code -1.
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
    });
  }

  fs::path dir_;
};

TEST_F(ExportTest, PrintsTheWorkedExampleAsJson) {
  const Bytes block1{1, 2, 3};
  const Bytes tag7{0xAA, 0xBB};
  NoteDb db;
  // The leading block and the element with tag 7 are put in the file on purpose but are absent
  // from the expected report: the reader has to step over them without losing the text that
  // follows.
  db.leadingBlock(1, block1);
  db.record(Record(42).body(
      Body(32).colour(1).pen(0).line(10, 20, 30, 40).other(7, tag7).text(5, 6, 48, 12, 0, "Hi")));
  const RunResult r = run({"--json", write("example.dat", db).string()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  const Json expected = Json::parse(R"({
    "loaded": true, "status": 0, "status_message": null, "messages": [],
    "notes": [{"record_id": 42, "version": 32, "elements": [
      {"type": "colour", "colour": 1},
      {"type": "pen", "pen": 0},
      {"type": "line", "x1": 10, "y1": 20, "x2": 30, "y2": 40},
      {"type": "text", "x": 5, "y": 6, "width": 48, "height": 12, "attribute": 0, "text": "Hi"}
    ]}]})");
  // Both sides are compared as parsed values, so the order of the keys and the spacing of the
  // tool's output do not matter.
  EXPECT_EQ(Json::parse(r.out), expected);
}

TEST_F(ExportTest, ReportsBitmapsTextsAndIdsInJson) {
  NoteDb db;
  // 160 x 124 at 8 bits; 13 pixels wide at 4 bits with a 3-entry table, whose
  // handheld rows (8 bytes) are re-packed to DIB rows of 8 bytes as well;
  // 5 pixels at 1 bit: handheld rows of 2 bytes, DIB rows of 4.
  db.record(Record(-7).body(Body(0x0100).picture(TestPicture(160, 124, 8)).text(1, 2, 3, 4, 0x80, "caf\xE9\x01")));
  // Record ids are signed 32-bit values: this is the largest one, and the note before it has a
  // negative id.
  db.record(Record(2147483647).body(
      Body().picture(TestPicture(13, 3, 4), PayloadOptions().table({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}))));
  db.record(Record(3).body(Body().picture(TestPicture(5, 6, 1), PayloadOptions().compress())));
  const RunResult r = run({"--json", write("bitmaps.dat", db).string()});
  // Stops here on a failure, because Json::parse throws on output that is not JSON and would hide
  // the tool's own message.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json j = Json::parse(r.out);
  ASSERT_EQ(j["notes"].size(), 3u);
  EXPECT_EQ(j["notes"][0]["record_id"], -7);
  EXPECT_EQ(j["notes"][0]["version"], 256);
  EXPECT_EQ(j["notes"][1]["record_id"], 2147483647);
  EXPECT_EQ(j["notes"][0]["elements"][0], Json::parse(R"({"type": "bitmap", "x": 0, "y": 0,
      "width": 160, "height": 124, "depth": 8, "dib": {"width": 160, "height": 124,
      "bit_count": 8, "colours": 256, "size_image": 19840}})"));
  // Bytes 80 to FF become U+0080 to U+00FF; control bytes are escaped.
  EXPECT_EQ(j["notes"][0]["elements"][1]["text"], "caf\u00e9\u0001");
  EXPECT_EQ(j["notes"][0]["elements"][1]["attribute"], 128);
  // 13 pixels of 4 bits are 52 bits, which round up to 64, so a DIB row has 8 bytes and three rows
  // make 24. The colour count is the table's 3, not the 16 the depth could address.
  EXPECT_EQ(j["notes"][1]["elements"][0]["dib"],
            Json::parse(R"({"width": 13, "height": 3, "bit_count": 4, "colours": 3, "size_image": 24})"));
  // Five 1-bit pixels still take a full 4-byte DIB row, so six rows make 24 bytes as well.
  EXPECT_EQ(j["notes"][2]["elements"][0]["dib"],
            Json::parse(R"({"width": 5, "height": 6, "bit_count": 1, "colours": 2, "size_image": 24})"));
}

TEST_F(ExportTest, ReportsStatusAndEveryLoadMessage) {
  NoteDb db;
  // A bitmap whose run-length stream has no terminator, a damaged record
  // (field 5 empty) and a good one after it.
  const Bytes header = PayloadHeader(8, 1, 8, 0, 8, 1);
  // The payload is put together by hand, a valid header followed by a stream that simply ends, so
  // that the missing terminator is the loader's to discover.
  Bytes payload = header;
  Append(payload, Bytes{0x00, 0x02, 0x03, 0xAA});
  db.record(Record(1).body(Body().bitmap(0, 0, 8, 1, 8, payload)));
  db.record(Record(2).field(5, "", 0).stopAfterField(5));
  db.record(Record(3));
  const RunResult r = run({"--json", write("damaged.dat", db).string()});
  ASSERT_EQ(r.exitCode, 0);
  const Json j = Json::parse(r.out);
  // Damage does not make the export fail: the file counts as loaded and the exit code is 0, while
  // status and status_message tell of the damage. Standard error repeats the messages array but
  // not the status text.
  EXPECT_EQ(j["loaded"], true);
  EXPECT_EQ(j["status"], 2);
  EXPECT_EQ(j["status_message"], "The Vobix! database is damaged.");
  EXPECT_EQ(j["messages"], Json::parse(R"(["Didn't find terminator"])"));
  EXPECT_EQ(lines(r.err), std::vector<std::string>{"Didn't find terminator"});
}

TEST_F(ExportTest, FileThatCannotBeOpenedExitsWithTwo) {
  const std::string missing = (dir_ / "missing.dat").string();
  const std::string message = "Cannot Open Vobix Image File \"" + missing + "\"";
  const RunResult j = run({"--json", missing});
  EXPECT_EQ(j.exitCode, 2);
  // Even for a file that did not open, --json prints a complete report with all its keys. The
  // braces around message make a one-element array; the empty list has to be written as
  // Json::array(), since empty braces would give null.
  EXPECT_EQ(Json::parse(j.out), Json({{"loaded", false}, {"status", 0}, {"status_message", nullptr},
                                      {"messages", {message}}, {"notes", Json::array()}}));
  const std::string reason = "vobix-export: " + missing + ": No such file or directory";
  // Two lines in a fixed order: first the loader's message, which also stands in the report, then
  // the tool's own line with the system's reason. The mode without --json must print the same two.
  EXPECT_EQ(lines(j.err), (std::vector<std::string>{message, reason}));

  const RunResult b = run({missing, (dir_ / "out").string()});
  EXPECT_EQ(b.exitCode, 2);
  EXPECT_EQ(b.out, "");
  EXPECT_EQ(lines(b.err), (std::vector<std::string>{message, reason}));
  EXPECT_FALSE(fs::exists(dir_ / "out"));

  // A folder is no note database file.
  const RunResult d = run({"--json", dir_.string()});
  EXPECT_EQ(d.exitCode, 2);
  EXPECT_EQ(Json::parse(d.out)["messages"],
            Json::array({"Cannot Open Vobix Image File \"" + dir_.string() + "\""}));
}

TEST_F(ExportTest, SaysWhyTheNoteFileDidNotOpen) {
  NoteDb db;
  db.record(Record(1).body(Body().picture(TestPicture(16, 16, 1))));
  const fs::path locked = write("locked.dat", db);
  // Mode 0 does not stop root from reading, so this file gives "Permission denied" only in the
  // case that runs as the unprivileged user.
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  const fs::path fifo = dir_ / "pipe.dat";
  // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here. A
  // tool that opened it like a regular file would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  struct Case {
    std::string path;
    bool asUser;
    std::string reason;
  } const cases[] = {
      {(dir_ / "missing.dat").string(), false, "No such file or directory"},
      {dir_.string(), false, "Is a directory"},
      {fifo.string(), false, "not a regular file"},
      {"/dev/null", false, "not a regular file"},
      {locked.string(), true, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Both modes have to give the same exit code and the same two lines, and the export mode must
    // not have made its output folder by the time it gives up.
    for (const bool json : {true, false}) {
      if (c.asUser && !unprivilegedCanRunTool()) continue;
      const RunResult r = json ? run({"--json", c.path}, c.asUser)
                               : run({c.path, (dir_ / "out").string()}, c.asUser);
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_EQ(lines(r.err), (std::vector<std::string>{
                                  "Cannot Open Vobix Image File \"" + c.path + "\"",
                                  "vobix-export: " + c.path + ": " + c.reason}));
      EXPECT_FALSE(fs::exists(dir_ / "out"));
    }
  }
}

TEST_F(ExportTest, FileWithoutNotesExitsWithThreeInBothModes) {
  const fs::path empty = dir_ / "empty.dat";
  ASSERT_TRUE(WriteFile(empty.string(), Bytes{}));
  const fs::path text = dir_ / "notes.txt";
  ASSERT_TRUE(WriteFile(text.string(), Bytes{'h', 'e', 'l', 'l', 'o', '\n'}));
  NoteDb noRecords;
  const fs::path header = write("header-only.dat", noRecords);
  // No bytes at all, plain text, and a database without records: three different ways to hold no
  // notes, which must all end with status 3, not with the 2 of a file that did not open.
  for (const fs::path& file : {empty, text, header}) {
    SCOPED_TRACE(file);
    const std::string said = "vobix-export: no notes found in " + file.string();
    const RunResult j = run({"--json", file.string()});
    EXPECT_EQ(j.exitCode, 3);
    const Json report = Json::parse(j.out);
    EXPECT_EQ(report["notes"], Json::array());
    ASSERT_FALSE(lines(j.err).empty());
    // Only the last line is fixed, because the loader may have put messages of its own before it.
    // The assertion above keeps back() from being called on an empty vector.
    EXPECT_EQ(lines(j.err).back(), said);

    const RunResult b = run({file.string(), (dir_ / "out").string()});
    EXPECT_EQ(b.exitCode, 3);
    EXPECT_EQ(b.out, "");
    ASSERT_FALSE(lines(b.err).empty());
    EXPECT_EQ(lines(b.err).back(), said);
    EXPECT_FALSE(fs::exists(dir_ / "out"));  // no empty folder is made
  }
}

// A file far larger than any note database (a sparse one here, so it takes
// no disk space) counts as one that cannot be opened, and says why.
TEST_F(ExportTest, HugeFileCountsAsNotOpenedAndSaysWhy) {
  const fs::path huge = dir_ / "huge.dat";
  ASSERT_TRUE(WriteFile(huge.string(), NoteDb().record(Record(1).body(Body().line(1, 2, 3, 4))).bytes()));
  // Grows the file to 100 GiB. The start remains a valid database with one note, so it is the size
  // that must get it refused. The shift needs the wide type: 100 << 30 does not fit in an int.
  fs::resize_file(huge, std::uintmax_t{100} << 30);
  const std::string message = "Cannot Open Vobix Image File \"" + huge.string() + "\"";
  const RunResult j = run({"--json", huge.string()});
  EXPECT_EQ(j.exitCode, 2);
  EXPECT_EQ(Json::parse(j.out), Json({{"loaded", false}, {"status", 0}, {"status_message", nullptr},
                                      {"messages", {message}}, {"notes", Json::array()}}));
  const std::vector<std::string> err = lines(j.err);
  ASSERT_EQ(err.size(), 2u) << j.err;
  EXPECT_EQ(err[0], message);
  // Searching backwards from position 0 can match at the start only, so this asks whether the line
  // begins with the prefix.
  EXPECT_EQ(err[1].rfind("vobix-export: ", 0), 0u) << err[1];
  EXPECT_NE(err[1].find("too large"), std::string::npos) << err[1];

  const RunResult b = run({huge.string(), (dir_ / "out").string()});
  EXPECT_EQ(b.exitCode, 2);
  EXPECT_EQ(b.out, "");
  EXPECT_EQ(lines(b.err), err);
}

TEST_F(ExportTest, WrongCommandLinesExitWith64AndUsage) {
  // No arguments, --json with no file and with two, one path where two are needed, an unknown
  // option, and one path too many.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--json"}, {"--json", "a", "b"}, {"a"}, {"--bogus", "a", "b"}, {"a", "b", "c"},
  };
  // What was wrong, then where to read more: never the whole help.
  const auto expectShortUsageError = [](const RunResult& r) {
    EXPECT_EQ(r.exitCode, 64);
    const std::vector<std::string> err = lines(r.err);
    ASSERT_EQ(err.size(), 2u) << r.err;
    EXPECT_EQ(err[0].rfind("vobix-export: ", 0), 0u) << r.err;
    // The first line must hold more than the program's name, so that an empty explanation does not
    // pass.
    EXPECT_GT(err[0].size(), std::string("vobix-export: ").size()) << r.err;
    EXPECT_EQ(err[1], "Try 'vobix-export --help' for more information.");
    EXPECT_EQ(r.out, "");
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    expectShortUsageError(run(args));
  }
  const RunResult help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("vobix-export NOTEDB OUTDIR"), std::string::npos);
  // Each status must open a line of its own in the help, indented by two spaces; the newline put
  // in front keeps a digit in running text from counting.
  for (const char* status : {"  0 ", "  1 ", "  2 ", "  3 ", "  64 ", "  130 "}) {
    EXPECT_NE(help.out.find(std::string("\n") + status), std::string::npos) << status;
  }
  for (const char* option : {"--format", "--scale", "--all-bitmaps", "--quiet", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const RunResult version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("vobix-export ", 0), 0u) << version.out;

  // Scales 0 and 33 and a word instead of a number, an unknown format, and two options for writing
  // files that make no sense together with --json. They get the same two-line answer as the cases
  // above.
  const std::vector<std::vector<std::string>> wrongOptions = {
      {"--scale", "0", "a", "b"}, {"--scale", "33", "a", "b"}, {"--scale", "x", "a", "b"},
      {"--format", "gif", "a", "b"}, {"--json", "--format", "png", "a"},
      {"--json", "--all-bitmaps", "a"},
  };
  for (const auto& args : wrongOptions) {
    SCOPED_TRACE(::testing::PrintToString(args));
    expectShortUsageError(run(args));
    EXPECT_FALSE(fs::exists(dir_ / "b"));
  }
}

TEST_F(ExportTest, WritesFirstBitmapOfEachNoteAsSaveAsDoes) {
  NoteDb db;
  // The line comes before the picture, so the export has to look for the first bitmap and not just
  // take the first element.
  db.record(Record(1).body(Body().line(1, 1, 2, 2).picture(TestPicture(160, 124, 8, 1))));
  db.record(Record(2).body(Body().pen(1)));  // no bitmap: no file
  db.record(Record(3).body(Body()
                               .picture(TestPicture(160, 124, 1, 3), PayloadOptions().compress())
                               .picture(TestPicture(160, 124, 8, 4))));
  const fs::path file = write("notes.dat", db);
  const fs::path out = dir_ / "out" / "nested";
  const RunResult r = run({file.string(), out.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path first = out / "Vobix!_1.bmp";
  const fs::path third = out / "Vobix!_3.bmp";
  // The number in a name belongs to the note and does not count the files written, so the note
  // without a bitmap leaves a gap between 1 and 3. The paths are printed in note order, one a
  // line.
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{first.string(), third.string()}));
  EXPECT_FALSE(fs::exists(out / "Vobix!_2.bmp"));

  // The sizes the .bmp layout gives: 14 + 40 + 4 x colours + image.
  EXPECT_EQ(fs::file_size(first), 20918u);
  // The first file is 14 + 40 + 4 x 256 + 160 x 124 = 20918 bytes. The third has 2 colours and
  // rows of 20 bytes, so 14 + 40 + 8 + 20 x 124 = 2542, the same as if its source had not been
  // compressed.
  EXPECT_EQ(fs::file_size(third), 2542u);

  // Byte for byte what the viewer's Save As writes for the same notes.
  CVobixDatabase loaded;
  // The expected bytes come from loading the same database inside the test process, so the tool's
  // files are compared with the library's result and not with stored samples.
  ASSERT_TRUE(vobix::testing::LoadNoteBytes(loaded, db.bytes()).added);
  ASSERT_EQ(loaded.m_notes.size(), 3u);
  const std::string firstBytes = readText(first);
  const std::string thirdBytes = readText(third);
  const auto expected1 = loaded.m_notes[0]->FirstBitmap()->BmpFileBytes();
  const auto expected3 = loaded.m_notes[2]->FirstBitmap()->BmpFileBytes();
  EXPECT_EQ(Bytes(firstBytes.begin(), firstBytes.end()), expected1);
  EXPECT_EQ(Bytes(thirdBytes.begin(), thirdBytes.end()), expected3);
  EXPECT_EQ(firstBytes.substr(0, 2), "BM");
}

TEST_F(ExportTest, OutputFolderThatCannotBeMadeOrWrittenIsOneError) {
  NoteDb db;
  // Twenty notes would give twenty messages if the folder's failure were reported file by file;
  // the exact comparison below allows one line and no summary.
  for (int i = 1; i <= 20; ++i) db.record(Record(i).body(Body().picture(TestPicture(16, 16, 1))));
  const fs::path file = write("notes.dat", db);
  const fs::path readOnly = dir_ / "read-only";
  fs::create_directory(readOnly);
  // Permission bits do not hold root back, so the two cases with this folder run as the
  // unprivileged user.
  chmod(readOnly.c_str(), 0555);
  struct Case {
    fs::path folder;
    bool asUser;
    std::string reason;
  } const cases[] = {
      // OUTDIR is a regular file: nothing can be made inside it.
      {file, false, "Not a directory"},
      {file / "deeper", false, "Not a directory"},
      {readOnly, true, "Permission denied"},
      {readOnly / "new" / "nested", true, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    if (c.asUser && !unprivilegedCanRunTool()) continue;
    const RunResult r = run({file.string(), c.folder.string()}, c.asUser);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lines(r.err), std::vector<std::string>{"vobix-export: " + c.folder.string() + ": " + c.reason});
  }
  // Checked after both read-only cases, so it also shows that no part of new/nested was made.
  EXPECT_TRUE(fs::is_empty(readOnly));
}

// Files that are there and writable, in a folder that takes no new files,
// are rewritten in place, as a careful editor saves; a file that would have
// to be made there still cannot be.
TEST_F(ExportTest, WritableFilesInAFolderThatTakesNoNewFilesAreRewrittenInPlace) {
  if (!unprivilegedCanRunTool()) GTEST_SKIP() << "the unprivileged user cannot run the tool here";
  // The variant shifts the picture of every note, so the second database has other pixels than the
  // first. With equal pictures, files that had never been rewritten would pass the comparison
  // below.
  const auto notes = [](int count, int variant) {
    NoteDb db;
    for (int i = 1; i <= count; ++i) db.record(Record(i).body(Body().picture(TestPicture(16, 16, 4, variant + i))));
    return db;
  };
  const fs::path out = dir_ / "locked";
  // This first run is also made as the unprivileged user, so the folder and its three files belong
  // to that user and stay writable for it once the folder is closed.
  ASSERT_EQ(run({write("first.dat", notes(3, 0)).string(), out.string()}, true).exitCode, 0);
  // Without write permission on the folder no file can be created in it or renamed into it, but
  // the contents of files already there can still be changed.
  chmod(out.c_str(), 0555);
  const fs::path second = write("second.dat", notes(3, 10));
  const RunResult r = run({second.string(), out.string()}, true);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lines(r.err), std::vector<std::string>{"vobix-export: 3 notes, 3 files written"});
  CVobixDatabase loaded;
  ASSERT_TRUE(loaded.Load(second.string()).added);
  for (std::size_t i = 0; i < 3; ++i) {
    const fs::path path = out / ("Vobix!_" + std::to_string(i + 1) + ".bmp");
    const std::string bytes = readText(path);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), loaded.m_notes[i]->FirstBitmap()->BmpFileBytes()) << path;
  }
  // Still three entries: rewriting in place has left no helper file beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);

  // A fourth note's file would be new: it is refused, the folder named.
  const RunResult more = run({write("third.dat", notes(4, 20)).string(), out.string()}, true);
  chmod(out.c_str(), 0755);
  // The run fails as a whole because of the fourth note, yet the three files that already existed
  // are rewritten and their paths printed.
  EXPECT_EQ(more.exitCode, 1);
  EXPECT_EQ(lines(more.out).size(), 3u);
  EXPECT_NE(more.err.find((out / "Vobix!_4.bmp").string() + ": Permission denied"), std::string::npos) << more.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
}

TEST_F(ExportTest, FileThatCannotBeWrittenSaysWhyAndTheOthersAreWritten) {
  NoteDb db;
  for (int i = 1; i <= 3; ++i) db.record(Record(i).body(Body().picture(TestPicture(16, 16, 1))));
  db.record(Record(4).body(Body().line(1, 1, 2, 2)));
  const fs::path file = write("notes.dat", db);
  const fs::path out = dir_ / "out";
  // A folder with the file's name makes this one write fail whoever runs the test, root included,
  // and leaves its neighbours alone.
  fs::create_directories(out / "Vobix!_2.bmp");  // a folder where a file should go
  const RunResult r = run({file.string(), out.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{(out / "Vobix!_1.bmp").string(),
                                                    (out / "Vobix!_3.bmp").string()}));
  // The summary accounts for every note: 2 written, 1 failed and 1 without a bitmap make 4. The
  // failure itself takes two lines, the general message and then the path with its reason.
  EXPECT_EQ(lines(r.err), (std::vector<std::string>{
                              "Failed to create file for bmp write",
                              "vobix-export: " + (out / "Vobix!_2.bmp").string() + ": Is a directory",
                              "vobix-export: 4 notes, 2 files written, 1 failed, 1 note without a bitmap"}));
}

TEST_F(ExportTest, FullDiskLeavesNothingPartialAndStops) {
  NoteDb db;
  for (int i = 1; i <= 5; ++i) db.record(Record(i).body(Body().picture(TestPicture(160, 124, 8))));
  const fs::path file = write("notes.dat", db);
  const fs::path out = dir_ / "out";
  // No file may grow past 5,000 bytes: every .bmp (20,918 bytes) fails.
  const RunResult r = run({file.string(), out.string()}, false, 5000);
  EXPECT_EQ(r.exitCode, 1);
  // A path is printed only for a finished file. The same limit of 5,000 bytes holds for the
  // captured output, so the messages themselves must stay short enough to fit.
  EXPECT_EQ(r.out, "");
  const std::vector<std::string> err = lines(r.err);
  ASSERT_GE(err.size(), 3u);
  // 5,000 bytes end inside the pixel rows, which start at byte 1,078.
  EXPECT_EQ(err[0], "Failed to write colour indices array");
  EXPECT_EQ(err[1], "vobix-export: " + (out / "Vobix!_1.bmp").string() + ": File too large");
  // No temporary or cut-off file is left, and no folder was left empty.
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(ExportTest, ControlBytesInPathsAreEscapedOneMessageALine) {
  // The name holds a real newline, an escape character that starts a colour sequence, and a tab.
  // The hexadecimal escape ends at the bracket, which is no hexadecimal digit. The second string
  // spells the same bytes with backslashes, as the messages must show them.
  const std::string odd = (dir_ / "new\nline\x1b[31mred\tz").string();
  const std::string shown = (dir_ / "new\\nline\\x1b[31mred\\tz").string();
  const RunResult r = run({odd, (dir_ / "out").string()});
  EXPECT_EQ(r.exitCode, 2);
  // A raw newline in either message would break it into two entries here, so comparing with
  // exactly two lines proves the escaping too.
  EXPECT_EQ(lines(r.err), (std::vector<std::string>{
                              "Cannot Open Vobix Image File \"" + shown + "\"",
                              "vobix-export: " + shown + ": No such file or directory"}));
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

TEST_F(ExportTest, SummaryUnlessQuietAndNoProgressOffATerminal) {
  NoteDb db;
  db.record(Record(1).body(Body().picture(TestPicture(16, 16, 1))));
  // Two bitmaps in one note make the difference between the runs: one file a note gives 2 files,
  // --all-bitmaps gives 3.
  db.record(Record(2).body(Body().picture(TestPicture(16, 16, 2)).picture(TestPicture(8, 8, 4))));
  const fs::path file = write("notes.dat", db);
  const RunResult r = run({file.string(), (dir_ / "a").string()});
  EXPECT_EQ(r.exitCode, 0);
  // Compared as raw text: standard error is a file here, so not even a progress line that was
  // drawn and cleared again may appear in it.
  EXPECT_EQ(r.err, "vobix-export: 2 notes, 2 files written\n");
  const RunResult all = run({"--all-bitmaps", file.string(), (dir_ / "b").string()});
  EXPECT_EQ(all.err, "vobix-export: 2 notes, 3 files written\n");
  const RunResult quiet = run({"--quiet", file.string(), (dir_ / "c").string()});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.err, "");
  // --quiet silences the summary but not the list of written paths, which scripts may read from
  // standard output.
  EXPECT_EQ(lines(quiet.out).size(), 2u);
}

// The lines a terminal shows for what was written to it: a carriage return
// goes back to the line's start, ESC [ K clears to its end, and later text
// overwrites earlier text, as on a screen.
std::vector<std::string> screenLines(const std::string& bytes) {
  std::vector<std::string> shown;
  std::string line;
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // Only the position moves; the old text stays until it is overwritten or cleared. "abcd", a
    // carriage return and "xy" thus show "xycd", and with the clearing sequence before "xy" they
    // show "xy".
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      // The whole line is kept wherever the position stands. That matters because a terminal sends
      // a newline on as a carriage return and a newline, so the position is usually 0 at this
      // point.
      shown.push_back(line);
      line.clear();
      column = 0;
    } else if (bytes.compare(i, 3, "\x1b[K") == 0) {
      // column never exceeds the line's length, so this only cuts and never pads. Adding 2 to i,
      // with the loop's own step, passes the three bytes of the sequence.
      line.resize(column);
      i += 2;
    } else {
      if (column < line.size()) line[column] = c; else line += c;
      ++column;
    }
  }
  // Text without a final newline counts as a line too, so a progress line left standing at the end
  // shows up as an extra entry.
  if (!line.empty()) shown.push_back(line);
  return shown;
}

// Whether this system gives out pseudo-terminals: a chroot or a container
// without devpts mounted has none, and the terminal cases cannot run there.
bool HasPseudoTerminals() {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
  close(master);
  close(slave);
  return true;
}

// Runs an export in this process with its progress line on at once, its
// standard error on a pseudo-terminal and its standard output on the same
// terminal or on a pipe; returns what each received.
struct TerminalRun {
  std::string terminal;
  std::string pipe;
  // Stays -1 when the terminal or the pipe could not be made and the export never ran.
  int status = -1;
};
TerminalRun exportOnTerminal(ExportOptions options, bool outOnTerminal) {
  int master = -1;
  int slave = -1;
  TerminalRun result;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return result;
  int pipeFds[2] = {-1, -1};
  if (pipe(pipeFds) != 0) return result;
  // Read while the export writes, so that neither side fills up.
  std::thread terminalReader([&] {
    char buf[4096];
    // When the last writer has gone, a pipe's read returns 0 while reading a terminal's master
    // side fails on Linux; the test for more than 0 ends the loop in both cases.
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) result.terminal.append(buf, n);
  });
  std::thread pipeReader([&] {
    char buf[4096];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) result.pipe.append(buf, n);
  });
  // fclose closes the descriptor it was given. The terminal streams therefore get duplicates, so
  // that slave stays valid, while the pipe's write end is handed over and must not be closed a
  // second time. That is why it is closed by hand below only when the output went to the terminal.
  std::FILE* out = fdopen(outOnTerminal ? dup(slave) : pipeFds[1], "w");
  std::FILE* err = fdopen(dup(slave), "w");
  // As the C library sets up a program's own standard output and error.
  setvbuf(out, nullptr, outOnTerminal ? _IOLBF : _IOFBF, BUFSIZ);
  // Unbuffered, so progress and messages reach the terminal in the order in which they are
  // written, between the line-buffered paths.
  setvbuf(err, nullptr, _IONBF, 0);
  options.progress = true;
  options.outOnSameTerminal = SameTerminal(fileno(out), fileno(err));
  // With no delay the progress line is drawn from the first note on; a short export could
  // otherwise end before it ever appeared.
  options.progressDelay = std::chrono::milliseconds(0);
  result.status = RunExport(options, out, err);
  // Closing flushes what is still buffered and drops the writers' ends. Everything that can write
  // must be closed before the joins, slave included, or the readers would wait for ever. The two
  // result strings belong to the reader threads until then.
  std::fclose(out);
  std::fclose(err);
  if (outOnTerminal) close(pipeFds[1]);
  close(slave);
  terminalReader.join();  // the terminal's last writer is gone: its reads end
  pipeReader.join();
  close(master);
  close(pipeFds[0]);
  return result;
}

TEST_F(ExportTest, OnATerminalTheProgressLineIsClearedBeforeEveryOtherLine) {
  if (!HasPseudoTerminals()) GTEST_SKIP() << "no pseudo-terminals on this system (devpts not mounted)";
  NoteDb db;
  for (int i = 1; i <= 30; ++i) db.record(Record(i).body(Body().picture(TestPicture(16, 16, 1))));
  const fs::path file = write("notes.dat", db);
  ExportOptions options;
  options.noteFile = file.string();
  options.syncAtEnd = false;

  // Paths and messages on one terminal: each on a line of its own.
  options.outputFolder = (dir_ / "tty").string();
  fs::create_directories(dir_ / "tty" / "Vobix!_5.bmp");  // a message comes in the middle
  const TerminalRun tty = exportOnTerminal(options, true);
  EXPECT_EQ(tty.status, 1);
  // Looked for in the raw bytes, because the finished screen no longer shows it. 1 of 30 is 3.3
  // percent, shown as 3. Without this check a run that drew no progress at all would pass the
  // comparison below.
  EXPECT_NE(tty.terminal.find("vobix-export: note 1 of 30 (3%)"), std::string::npos)
      << "no progress line was drawn";
  std::vector<std::string> expected;
  for (int n = 1; n <= 30; ++n) {
    const std::string path = options.outputFolder + "/Vobix!_" + std::to_string(n) + ".bmp";
    if (n != 5) {
      expected.push_back(path);
      continue;
    }
    expected.push_back("Failed to create file for bmp write");
    expected.push_back("vobix-export: " + path + ": Is a directory");
  }
  expected.push_back("vobix-export: 30 notes, 29 files written, 1 failed");
  // The screen must hold these lines and nothing more: a leftover piece of a progress line would
  // lengthen one of them or add another.
  EXPECT_EQ(screenLines(tty.terminal), expected);

  // Paths into a pipe: exactly the paths, with the progress on the terminal.
  options.outputFolder = (dir_ / "piped").string();
  const TerminalRun piped = exportOnTerminal(options, false);
  EXPECT_EQ(piped.status, 0);
  std::string paths;
  for (int n = 1; n <= 30; ++n) paths += options.outputFolder + "/Vobix!_" + std::to_string(n) + ".bmp\n";
  // Compared byte for byte, so neither progress text nor a clearing sequence may get into the
  // pipe.
  EXPECT_EQ(piped.pipe, paths);
  EXPECT_EQ(screenLines(piped.terminal),
            std::vector<std::string>{"vobix-export: 30 notes, 30 files written"});
  EXPECT_NE(piped.terminal.find("vobix-export: note 1 of 30 (3%)"), std::string::npos);
}

TEST(ExportTerminal, SameTerminalOnlyForOneTerminalDevice) {
  if (!HasPseudoTerminals()) GTEST_SKIP() << "no pseudo-terminals on this system (devpts not mounted)";
  int master = -1, slave = -1, otherMaster = -1, otherSlave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(openpty(&otherMaster, &otherSlave, nullptr, nullptr, nullptr), 0);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // Opens the same terminal again by name, which gives another descriptor on one device. O_NOCTTY
  // keeps it from becoming the controlling terminal of the test process.
  const int again = open(ttyname(slave), O_WRONLY | O_NOCTTY);
  EXPECT_TRUE(SameTerminal(slave, slave));
  EXPECT_TRUE(SameTerminal(slave, again));
  EXPECT_FALSE(SameTerminal(slave, otherSlave));
  EXPECT_FALSE(SameTerminal(slave, pipeFds[1]));
  // Being the same object is not enough: a pipe compared with itself is still no terminal.
  EXPECT_FALSE(SameTerminal(pipeFds[1], pipeFds[1]));
  for (int fd : {master, slave, otherMaster, otherSlave, pipeFds[0], pipeFds[1], again}) close(fd);
}

// The exports as desktop programs read them: ImageMagick and gdk-pixbuf
// decode every file, and each pixel is compared with the colour the
// writer's picture gives it.
class DecodedExportTest : public ExportTest {
 protected:
  struct Decoded {
    int width = 0;
    int height = 0;
    // Three bytes a pixel, red, green and blue, row by row from the top without padding. Both
    // decoders are brought to this form so that one expected string serves for both.
    std::string rgb;
  };

  // Runs `command` (through the shell) and returns its standard output, or
  // nullopt on failure.
  static std::optional<std::string> capture(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    char buf[65536];
    // Appended with the count that was read, because the pixel data may contain zero bytes.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = pclose(pipe);
    // A command that printed something and then failed gives nullopt as well, so a half-decoded
    // picture is never compared.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
  }

  static std::optional<Decoded> imageMagick(const fs::path& file) {
    const auto size = capture("identify -format '%w %h' '" + file.string() + "'");
    // Asks for raw 8-bit samples whatever the depth of the file, the layout Decoded holds.
    const auto rgb = capture("convert '" + file.string() + "' -depth 8 rgb:-");
    if (!size || !rgb) return std::nullopt;
    Decoded d;
    std::istringstream(*size) >> d.width >> d.height;
    d.rgb = *rgb;
    return d;
  }

  static std::optional<Decoded> gdkPixbuf(const fs::path& file) {
    const auto out = capture(std::string(VOBIX_PIXBUF_PYTHON) + " " + VOBIX_PIXBUF_SCRIPT + " '" +
                             file.string() + "'");
    if (!out) return std::nullopt;
    Decoded d;
    // The script's output is a line with the width and height and then the raw pixels. Only the
    // first newline divides them; later ones are pixel values.
    const std::size_t newline = out->find('\n');
    std::istringstream(out->substr(0, newline)) >> d.width >> d.height;
    d.rgb = out->substr(newline + 1);
    return d;
  }
};

TEST_F(DecodedExportTest, EveryDepthFormatAndScaleDecodesWithTheRightPixels) {
  if (!capture("command -v identify convert") ||
      !capture(std::string(VOBIX_PIXBUF_PYTHON) + " -c 'import gi; gi.require_version(\"GdkPixbuf\", \"2.0\"); "
               "from gi.repository import GdkPixbuf'")) {
    GTEST_SKIP() << "ImageMagick or gdk-pixbuf for Python is not installed (scripts/install-deps.sh)";
  }
  struct NoteCase {
    int depth;
    std::vector<Rgb> table;  // empty: the default palette
  };
  const std::vector<NoteCase> notes = {
      {1, {}}, {2, {}}, {4, {}}, {8, {}}, {2, {{250, 0, 0}, {0, 0, 250}, {0, 200, 0}, {9, 9, 9}}},
      {4, {{1, 2, 3}, {200, 100, 50}, {7, 7, 7}, {8, 8, 8}, {9, 9, 9}, {10, 10, 10}, {11, 11, 11},
           {12, 12, 12}, {13, 13, 13}, {14, 14, 14}, {15, 15, 15}, {16, 16, 16}, {17, 17, 17},
           {18, 18, 18}, {19, 19, 19}, {20, 20, 20}}}};
  NoteDb db;
  std::vector<Picture> pictures;
  // The pictures are kept beside the database so that the expected colours come from the writer's
  // input and not from reading a file back.
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // An odd width shows the row padding of every depth.
    pictures.push_back(TestPicture(i == 0 ? 160 : 37, i == 0 ? 124 : 23, notes[i].depth,
                                   static_cast<unsigned>(i)));
    PayloadOptions options;
    if (!notes[i].table.empty()) options.table(notes[i].table);
    // Every second note is compressed: the default 2-bit and 8-bit ones and the 4-bit one with its
    // own table.
    if (i % 2 == 1) options.compress();
    db.record(Record(static_cast<int>(i) + 1).body(Body().picture(pictures.back(), options)));
  }
  const fs::path file = write("notes.dat", db);
  struct RunCase {
    const char* format;
    int scale;
  } const runs[] = {{"bmp", 1}, {"png", 1}, {"bmp", 3}, {"png", 2}};
  for (const RunCase& run_ : runs) {
    // The folder is named by format and scale, such as bmp1 or png2. The comparison at the end of
    // the test relies on the name bmp1.
    const fs::path out = dir_ / (std::string(run_.format) + std::to_string(run_.scale));
    const RunResult r = run({"--format", run_.format, "--scale", std::to_string(run_.scale),
                             file.string(), out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const fs::path exported = out / ("Vobix!_" + std::to_string(i + 1) + "." + run_.format);
      SCOPED_TRACE(exported);
      const Picture& pic = pictures[i];
      const int s = run_.scale;
      const auto palette = DefaultPalette(notes[i].depth);
      std::string want;
      for (int y = 0; y < pic.height * s; ++y) {
        for (int x = 0; x < pic.width * s; ++x) {
          // Whole-number division repeats each pixel s times in both directions: at scale 3 the
          // columns 0 to 2 show source column 0, and 3 to 5 show column 1.
          const std::uint8_t index = pic.at(x / s, y / s);
          RgbTriple c{0, 0, 0};
          if (notes[i].table.empty()) {
            c = palette[index];
          } else if (index < notes[i].table.size()) {
            c = {notes[i].table[index].red, notes[i].table[index].green, notes[i].table[index].blue};
          }
          want += static_cast<char>(c.red);
          want += static_cast<char>(c.green);
          want += static_cast<char>(c.blue);
        }
      }
      for (const auto& [decoder, decoded] :
           {std::pair{"ImageMagick", imageMagick(exported)}, std::pair{"gdk-pixbuf", gdkPixbuf(exported)}}) {
        SCOPED_TRACE(decoder);
        ASSERT_TRUE(decoded.has_value()) << "the file did not decode";
        EXPECT_EQ(decoded->width, pic.width * s);
        EXPECT_EQ(decoded->height, pic.height * s);
        // Compared inside EXPECT_TRUE so that a mismatch prints this short message and not two
        // long strings of binary pixels.
        EXPECT_TRUE(decoded->rgb == want) << "the pixels differ";
      }
    }
  }
  // At scale 1 the .bmp files are byte for byte what Save As writes.
  CVobixDatabase loaded;
  ASSERT_TRUE(vobix::testing::LoadNoteBytes(loaded, db.bytes()).added);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const std::string written = readText(dir_ / "bmp1" / ("Vobix!_" + std::to_string(i + 1) + ".bmp"));
    EXPECT_EQ(Bytes(written.begin(), written.end()), loaded.m_notes[i]->FirstBitmap()->BmpFileBytes());
  }
}

TEST_F(ExportTest, AllBitmapsAreNamedByNoteAndPlace) {
  NoteDb db;
  db.record(Record(1).body(Body().picture(TestPicture(16, 16, 1)).line(1, 1, 2, 2).picture(TestPicture(8, 8, 8))));
  db.record(Record(2).body(Body().pen(1)));
  db.record(Record(3).body(Body().picture(TestPicture(4, 4, 2))));
  const fs::path file = write("notes.dat", db);
  const fs::path out = dir_ / "out";
  const RunResult r = run({"--all-bitmaps", "--format", "png", file.string(), out.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The second number counts the bitmaps of a note and not its elements: the line between the two
  // pictures does not make the second one 3. A note with a single bitmap gets the number as well.
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{(out / "Vobix!_1_1.png").string(),
                                                    (out / "Vobix!_1_2.png").string(),
                                                    (out / "Vobix!_3_1.png").string()}));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
  // A folder is listed in no particular order, so the names are sorted before they are compared.
  // The full list also shows that no other file was left there.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Vobix!_1_1.png", "Vobix!_1_2.png", "Vobix!_3_1.png"}));
}

}  // namespace
}  // namespace vobix
