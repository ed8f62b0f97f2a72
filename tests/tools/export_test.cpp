// Runs the real vobix-export binary on files made by the note-database writer.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_database.h"
#include "platform/message_sink.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix {
namespace {

namespace fs = std::filesystem;
using namespace vobix::writer;
using Json = nlohmann::json;

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vobix-export-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path write(const std::string& name, const NoteDb& db) {
    const fs::path path = dir_ / name;
    EXPECT_TRUE(db.writeTo(path.string()));
    return path;
  }

  RunResult run(const std::vector<std::string>& args) {
    const fs::path outPath = dir_ / "stdout.txt";
    const fs::path errPath = dir_ / "stderr.txt";
    RunResult result;
    const pid_t pid = fork();
    if (pid == 0) {
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv;
      std::string exe = VOBIX_EXPORT_BIN;
      argv.push_back(exe.data());
      std::vector<std::string> copies = args;
      for (auto& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readText(outPath);
    result.err = readText(errPath);
    return result;
  }

  fs::path dir_;
};

TEST_F(ExportTest, PrintsTheWorkedExampleAsJson) {
  const Bytes block1{1, 2, 3};
  const Bytes tag7{0xAA, 0xBB};
  NoteDb db;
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
  EXPECT_EQ(Json::parse(r.out), expected);
}

TEST_F(ExportTest, ReportsBitmapsTextsAndIdsInJson) {
  NoteDb db;
  // 160 x 124 at 8 bits; 13 pixels wide at 4 bits with a 3-entry table, whose
  // handheld rows (8 bytes) are re-packed to DIB rows of 8 bytes as well;
  // 5 pixels at 1 bit: handheld rows of 2 bytes, DIB rows of 4.
  db.record(Record(-7).body(Body(0x0100).picture(TestPicture(160, 124, 8)).text(1, 2, 3, 4, 0x80, "caf\xE9\x01")));
  db.record(Record(2147483647).body(
      Body().picture(TestPicture(13, 3, 4), PayloadOptions().table({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}))));
  db.record(Record(3).body(Body().picture(TestPicture(5, 6, 1), PayloadOptions().compress())));
  const RunResult r = run({"--json", write("bitmaps.dat", db).string()});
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
  EXPECT_EQ(j["notes"][1]["elements"][0]["dib"],
            Json::parse(R"({"width": 13, "height": 3, "bit_count": 4, "colours": 3, "size_image": 24})"));
  EXPECT_EQ(j["notes"][2]["elements"][0]["dib"],
            Json::parse(R"({"width": 5, "height": 6, "bit_count": 1, "colours": 2, "size_image": 24})"));
}

TEST_F(ExportTest, ReportsStatusAndEveryLoadMessage) {
  NoteDb db;
  // A bitmap whose run-length stream has no terminator, a damaged record
  // (field 5 empty) and a good one after it.
  const Bytes header = PayloadHeader(8, 1, 8, 0, 8, 1);
  Bytes payload = header;
  append(payload, Bytes{0x00, 0x02, 0x03, 0xAA});
  db.record(Record(1).body(Body().bitmap(0, 0, 8, 1, 8, payload)));
  db.record(Record(2).field(5, "", 0).stopAfterField(5));
  db.record(Record(3));
  const RunResult r = run({"--json", write("damaged.dat", db).string()});
  ASSERT_EQ(r.exitCode, 0);
  const Json j = Json::parse(r.out);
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
  EXPECT_EQ(Json::parse(j.out), Json({{"loaded", false}, {"status", 0}, {"status_message", nullptr},
                                      {"messages", {message}}, {"notes", Json::array()}}));
  EXPECT_EQ(lines(j.err), std::vector<std::string>{message});

  const RunResult b = run({missing, (dir_ / "out").string()});
  EXPECT_EQ(b.exitCode, 2);
  EXPECT_EQ(b.out, "");
  EXPECT_EQ(lines(b.err), std::vector<std::string>{message});
  EXPECT_FALSE(fs::exists(dir_ / "out"));

  // A folder is no note database file.
  const RunResult d = run({"--json", dir_.string()});
  EXPECT_EQ(d.exitCode, 2);
  EXPECT_EQ(Json::parse(d.out)["messages"],
            Json::array({"Cannot Open Vobix Image File \"" + dir_.string() + "\""}));
}

TEST_F(ExportTest, EmptyFileOpensAndExitsWithZero) {
  const fs::path empty = dir_ / "empty.dat";
  ASSERT_TRUE(writeFile(empty.string(), Bytes{}));
  const RunResult r = run({"--json", empty.string()});
  EXPECT_EQ(r.exitCode, 0);
  const Json j = Json::parse(r.out);
  EXPECT_EQ(j["loaded"], false);
  EXPECT_EQ(j["messages"], Json::array());
  EXPECT_EQ(j["notes"], Json::array());
}

TEST_F(ExportTest, WrongCommandLinesExitWith64AndUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--json"}, {"--json", "a", "b"}, {"a"}, {"--bogus", "a", "b"}, {"a", "b", "c"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult r = run(args);
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.err.find("Usage: vobix-export --json NOTEDB"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  const RunResult help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("vobix-export NOTEDB OUTDIR"), std::string::npos);
}

TEST_F(ExportTest, WritesFirstBitmapOfEachNoteAsSaveAsDoes) {
  NoteDb db;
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
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{first.string(), third.string()}));
  EXPECT_FALSE(fs::exists(out / "Vobix!_2.bmp"));

  // The sizes the .bmp layout gives: 14 + 40 + 4 x colours + image.
  EXPECT_EQ(fs::file_size(first), 20918u);
  EXPECT_EQ(fs::file_size(third), 2542u);

  // Byte for byte what the viewer's Save As writes for the same notes.
  CVobixDatabase loaded;
  NullMessageSink sink;
  const Bytes bytes = db.bytes();
  ASSERT_TRUE(loaded.LoadBytes(bytes, sink));
  ASSERT_EQ(loaded.m_notes.size(), 3u);
  const std::string firstBytes = readText(first);
  const std::string thirdBytes = readText(third);
  const auto expected1 = loaded.m_notes[0]->FirstBitmap()->BmpFileBytes();
  const auto expected3 = loaded.m_notes[2]->FirstBitmap()->BmpFileBytes();
  EXPECT_EQ(Bytes(firstBytes.begin(), firstBytes.end()), expected1);
  EXPECT_EQ(Bytes(thirdBytes.begin(), thirdBytes.end()), expected3);
  EXPECT_EQ(firstBytes.substr(0, 2), "BM");
}

TEST_F(ExportTest, BitmapThatCannotBeWrittenExitsWithOne) {
  NoteDb db;
  db.record(Record(1).body(Body().picture(TestPicture(16, 16, 1))));
  const fs::path file = write("notes.dat", db);
  // OUTDIR is a regular file: nothing can be created inside it.
  const RunResult r = run({file.string(), file.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lines(r.err), std::vector<std::string>{"Failed to create file for bmp write"});
}

}  // namespace
}  // namespace vobix
