// What a load yields, pinned: for sample and deliberately broken databases,
// the JSON that vobix-export prints, the messages in their order, the status,
// and every converted bitmap's info block and pixel rows (the bytes Save As,
// Copy and the screen are made from). Each fixture is written by the
// note-database writer when the test runs; only a digest of what the loader
// made of it is kept here, so any change to the load's visible results shows.
// A change to the reader or the conversion that is meant to change them must
// update the digests on purpose.

#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/outcome_messages.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_database.h"
#include "platform/file_time.h"
#include "tests/tools/load_report_tree.h"
#include "tools/export/export_json.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix {
namespace {

namespace fs = std::filesystem;
using namespace vobix::writer;

std::uint64_t fnv1a(std::span<const std::uint8_t> bytes, std::uint64_t h = 0xcbf29ce484222325ull) {
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string hex(std::uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

// vobix-export streams the report as it makes it: the same bytes as the
// tree's dump, at the tool's indent and at another, with either line end
// (no string of the dump holds a raw one).
void expectStreamedAsDumped(const CVobixDatabase& db, bool loaded, const std::vector<std::string>& messages) {
  for (const int indent : {2, 1}) {
    const std::string dumped =
        LoadReportJson(db, loaded, messages).dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    for (const std::string_view lineEnd : {"\n", "\r\n"}) {
      std::string expected;
      for (const char c : dumped + '\n') {
        if (c == '\n') {
          expected += lineEnd;
        } else {
          expected += c;
        }
      }
      std::string streamed;
      WriteLoadReportJson(db, loaded, messages, indent, lineEnd, [&](std::string_view piece) { streamed += piece; });
      EXPECT_EQ(streamed, expected) << "indent " << indent << ", line end of " << lineEnd.size() << " bytes";
    }
  }
}

// The load's visible results as text: the JSON report, then one line per
// bitmap element with the digest of its info block and pixel rows.
std::string describe(const CVobixDatabase& db, bool loaded, const std::vector<std::string>& messages) {
  expectStreamedAsDumped(db, loaded, messages);
  std::string text = LoadReportJson(db, loaded, messages).dump(1);
  for (std::size_t n = 0; n < db.m_notes.size(); ++n) {
    int e = 0;
    for (const auto& element : db.m_notes[n]->m_elements) {
      ++e;
      const auto* bitmap = dynamic_cast<const CVobixBitmap*>(element.get());
      if (bitmap == nullptr) continue;
      // The converted DIB as it is held: the info block followed by the
      // pixel rows (what Save As and Copy write, and the screen shows).
      std::vector<std::uint8_t> dib;
      const HeldDib held = bitmap->Hold();
      if (held.info() != nullptr) SerializeInfo(*held.info(), dib);
      dib.insert(dib.end(), held.pixels().begin(), held.pixels().end());
      text += "\nnote " + std::to_string(n) + " element " + std::to_string(e) + " dib " + hex(fnv1a(dib));
    }
  }
  return text;
}

std::string digest(const std::string& text) {
  return hex(fnv1a(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
}

Bytes expandingPayload() {
  // 8192 pixels wide at 8 bits, 2,048 rows of one handheld byte: a few dozen
  // payload bytes that make a 16 MiB pixel buffer.
  Bytes image(2048);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i / 256 + 1);
  Bytes payload = PayloadHeader(8192, 2048, 1, 0x8000, 8, 1);
  Append(payload, EncodeRle(image));
  return payload;
}

Bytes rlePayload(std::int16_t width, std::int16_t height, std::uint16_t rowLength,
                 std::initializer_list<std::uint8_t> stream) {
  Bytes payload = PayloadHeader(width, height, rowLength, 0x8000, 8, 1);
  payload.insert(payload.end(), stream);
  return payload;
}

Record good(int id) { return Record(id).body(Body().line(1, 2, 3, 4)); }

// Every depth, plain and compressed, with and without an own colour table,
// at the note's size and at sizes whose handheld rows are not the DIB's.
NoteDb everyForm() {
  NoteDb db;
  int id = 1;
  for (int depth : {1, 2, 4, 8}) {
    for (bool compressed : {false, true}) {
      for (bool table : {false, true}) {
        PayloadOptions options;
        options.compressed = compressed;
        if (table) options.colourTable = {{255, 255, 255}, {10, 200, 30}, {0, 0, 0}};
        const auto seed = static_cast<unsigned>(id);
        db.record(Record(id).body(Body().pen(2).picture(TestPicture(160, 124, depth, seed), options)));
        db.record(Record(id + 1).body(Body().picture(TestPicture(33, 7, depth, seed), options).colour(5)));
        db.record(Record(id + 2).body(Body().picture(TestPicture(1, 1, depth, seed), options)));
        id += 3;
      }
    }
  }
  // Rows stored longer than the DIB's, and compression types other than 1.
  db.record(Record(id++).body(Body().picture(TestPicture(20, 9, 8, 3), PayloadOptions().rowBytes(40))));
  db.record(Record(id++).body(
      Body().picture(TestPicture(20, 9, 8, 4), PayloadOptions().rowBytes(40).compress())));
  db.record(Record(id++).body(Body().picture(TestPicture(16, 4, 4, 5), PayloadOptions().compression(2))));
  db.record(Record(id++).body(Body().picture(TestPicture(16, 4, 4, 5), PayloadOptions().flagsWord(0x8000))));
  return db;
}

// The decoder's three messages, also from a record that then fails and from
// a note of several bitmaps; the messages come in file order.
NoteDb runLengthErrors() {
  NoteDb db;
  const Bytes noTerminator = rlePayload(8, 2, 8, {0, 4, 3, 1, 2, 2});
  const Bytes badLength = rlePayload(8, 2, 8, {0, 6, 5, 0xAA, 0, 0, 1, 0xBB});
  const Bytes overrun = rlePayload(8, 2, 8, {0, 4, 200, 0xAA, 0, 0});
  const Bytes exact = rlePayload(5, 1, 5, {0, 4, 5, 0xAA, 0, 0});
  const Bytes short8 = rlePayload(8, 1, 8, {0, 4, 5, 0xAA, 0, 0});
  const Bytes clipped = rlePayload(8, 2, 8, {0, 40, 3, 7, 2, 9});
  const Bytes valueAfterM = rlePayload(8, 2, 8, {0, 3, 3, 7, 2, 9});
  db.record(Record(1).body(Body().bitmap(0, 0, 8, 2, 8, noTerminator)));
  db.record(good(2));
  db.record(Record(3).body(Body().bitmap(0, 0, 8, 2, 8, badLength).line(0, 0, 1, 1)));
  db.record(Record(4).body(Body().bitmap(0, 0, 8, 2, 8, overrun)));
  db.record(Record(5).body(Body().bitmap(0, 0, 5, 1, 8, exact).bitmap(0, 0, 8, 1, 8, short8)));
  db.record(Record(6).body(Body().bitmap(0, 0, 8, 2, 8, clipped)));
  db.record(Record(7).body(Body().bitmap(0, 0, 8, 2, 8, valueAfterM)));
  db.record(Record(8).body(Body().bitmap(0, 0, 8, 2, 8, noTerminator).bitmap(0, 0, 8, 2, 8, badLength)
                               .bitmap(0, 0, 8, 2, 8, overrun)));
  db.record(Record(9).body(Body().bitmap(0, 0, 8, 2, 8, overrun).bitmap(0, 0, 8, 2, 3, overrun)));
  db.record(good(10));
  // The element is made before the body's count is checked: its message
  // comes although the record fails.
  db.record(Record(11).body(Body().bitmap(0, 0, 8, 2, 8, overrun)).dataLength(30));
  return db;
}

// Payloads shorter than what they announce, refused geometries, and the
// record statuses around them.
NoteDb shortAndRefused() {
  NoteDb db;
  const Bytes full = MakePayload(TestPicture(40, 10, 8, 1));
  Bytes cutRows(full.begin(), full.begin() + 16 + 40 * 4 + 7);
  Bytes cutTable = PayloadHeader(8, 2, 8, 0x4000, 8, 0);
  Append(cutTable, Bytes{0, 9, 0, 1, 2, 3, 1, 4, 5, 6, 2, 7});
  const Bytes tiny(10, 1);
  const Bytes zeroWidth = PayloadHeader(0, 2, 8, 0, 8, 0);
  const Bytes negative = PayloadHeader(-4, 2, 8, 0, 8, 0);
  const Bytes tooBig = PayloadHeader(8192, 4096, 8192, 0, 8, 0);
  const Bytes compressedCut = rlePayload(8, 2, 8, {0});
  db.record(Record(1).body(Body().bitmap(0, 0, 40, 10, 8, cutRows)));
  db.record(Record(2).body(Body().bitmap(0, 0, 8, 2, 8, cutTable)));
  db.record(Record(3).body(Body().bitmap(0, 0, 8, 2, 8, tiny)));
  db.record(good(4));
  db.record(Record(5).body(Body().bitmap(0, 0, 8, 2, 8, zeroWidth)));
  db.record(Record(6).body(Body(31).line(1, 2, 3, 4)));
  db.record(Record(7).body(Body().bitmap(0, 0, 8, 2, 8, negative)));
  db.record(Record(8).dataLength(0).body(Bytes{}));
  db.record(Record(9).body(Body().bitmap(0, 0, 8, 2, 8, tooBig)));
  db.record(Record(10).body(Body().bitmap(0, 0, 8, 2, 8, compressedCut)));
  db.record(Record(11).body(Body().text(1, 2, 30, 12, 0, "Hi").bitmap(0, 0, 8, 2, 8, full, 5)));
  return db;
}

// Texts of every byte value, and elements of every kind, for the report's
// string escaping (the loads' messages are given their own awkward bytes).
NoteDb awkwardTexts() {
  NoteDb db;
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  db.record(Record(1).body(Body().text(1, 2, 3, 4, 5, all).pen(3).colour(7).line(9, 8, 7, 6)));
  db.record(Record(2).body(Body().text(0, 0, 0, 0, 0, "").text(0, 0, 0, 0, 0, "\"quoted\" \\ \x7f")));
  db.record(Record(3).dataLength(0).body(Bytes{}));
  return db;
}

NoteDb expanding() {
  NoteDb db;
  const Bytes payload = expandingPayload();
  db.record(Record(1).body(Body().bitmap(0, 0, 160, 124, 8, payload).bitmap(0, 0, 160, 124, 8, payload)));
  db.record(Record(2).body(Body().picture(TestPicture(160, 124, 8, 2)).bitmap(0, 0, 160, 124, 8, payload)));
  return db;
}

class LoadGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vobix-golden-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path sample(const std::string& args) {
    const fs::path file = dir_ / "sample.dat";
    const std::string command = std::string("'") + VOBIX_MAKE_SAMPLE_BIN + "' '" + file.string() + "' " + args;
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return file;
  }

  // Loads the file as the viewer does; what it tells, with the messages the
  // viewer shows for the load, is what is digested.
  std::string loadAndDescribe(const fs::path& file) {
    CVobixDatabase db;
    const LoadResult loaded = db.Load(file.string());
    return describe(db, loaded.added, LoadMessages(file.string(), loaded));
  }

  fs::path dir_;
};

TEST_F(LoadGoldenTest, LoadsYieldWhatTheyAlwaysHave) {
  struct Case {
    const char* name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"sample", "92a182e2b3548e31"},
      {"sample-other-40", "3c57076feed7a104"},
      {"every-form", "f23eb2c99eb67c95"},
      {"run-length-errors", "a8debfb009a6772b"},
      {"short-and-refused", "a2fd615063fe6969"},
      {"expanding", "cd8258c951cb7f2a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    fs::path file;
    if (name == "sample") {
      file = sample("");
    } else if (name == "sample-other-40") {
      file = sample("--notes 40 --variant other");
    } else {
      file = dir_ / (name + ".dat");
      const NoteDb db = name == "every-form"          ? everyForm()
                        : name == "run-length-errors" ? runLengthErrors()
                        : name == "short-and-refused" ? shortAndRefused()
                                                      : expanding();
      ASSERT_TRUE(db.writeTo(file.string()));
    }
    const std::string text = loadAndDescribe(file);
    // VOBIX_GOLDEN_DUMP=DIR writes each fixture's text there, to see what changed.
    if (const char* dump = std::getenv("VOBIX_GOLDEN_DUMP"); dump != nullptr && *dump != '\0') {
      std::FILE* out = std::fopen((fs::path(dump) / (name + ".txt")).c_str(), "wb");
      if (out != nullptr) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
      }
    }
    EXPECT_EQ(digest(text), c.expected);
  }
}

// Files whose lengths reach past what a reader through a window holds at
// first: blocks and bodies that claim more than there is, an element that
// claims more than its body and reads into the next record, a record cut
// off, zero lengths that end the records early, and the bitmaps of the
// fixtures above.
std::vector<std::pair<std::string, Bytes>> windowEdges() {
  const Bytes big = MakePayload(TestPicture(160, 124, 8, 7));
  // A stream whose error is found at once, in a payload of some kilobytes.
  Bytes overrun = rlePayload(8, 2, 8, {0, 4, 200, 0xAA, 0, 0});
  overrun.resize(3000, 0x55);
  std::vector<std::pair<std::string, Bytes>> files = {
      {"every-form", everyForm().bytes()},
      {"run-length-errors", runLengthErrors().bytes()},
      {"short-and-refused", shortAndRefused().bytes()},
      {"awkward", awkwardTexts().bytes()},
      {"empty", Bytes{}},
      {"leading-block-past-the-end", NoteDb().leadingBlock(2, Bytes{1, 2}, 0x7fffffffu).record(good(1)).bytes()},
      {"field-past-the-end", NoteDb().record(good(1)).record(Record(2).field(4, "x", 0xfffffff0u)).record(good(3)).bytes()},
      {"body-past-the-end", NoteDb().record(good(1)).record(good(2).dataLength(0x7ffffff0u)).record(good(3)).bytes()},
      {"element-into-the-next-record",
       NoteDb().record(Record(1).body(Body().bitmap(0, 0, 8, 2, 8, overrun)).dataLength(30))
           .record(Record(2).body(Body().picture(TestPicture(160, 124, 8, 3)))).bytes()},
      {"zero-length-field", NoteDb().record(good(1)).record(Record(2).field(3, "", 0)).record(good(3)).bytes()},
      {"zero-first-field", NoteDb().record(good(1)).record(Record(2).field(1, "", 0)).record(good(3)).bytes()},
      {"cut-in-the-body", NoteDb().record(good(1)).record(Record(2).body(Body().bitmap(0, 0, 160, 124, 8, big)).stopAfterField(9)).bytes()},
  };
  NoteDb many;
  for (int id = 1; id <= 40; ++id) {
    many.record(Record(id).body(Body().picture(TestPicture(160, 124, 8, static_cast<unsigned>(id)))));
  }
  Bytes cut = many.bytes();
  cut.resize(cut.size() - 777);
  files.emplace_back("many", many.bytes());
  files.emplace_back("many-cut", cut);
  return files;
}

// A load that keeps no pixels, through windows of every size from a byte
// up, tells what a whole load tells: the same report, messages and status.
TEST_F(LoadGoldenTest, ALoadWithoutPixelsReportsWhatAWholeLoadDoes) {
  for (const auto& [name, bytes] : windowEdges()) {
    SCOPED_TRACE(name);
    const fs::path file = dir_ / (name + ".dat");
    {
      std::FILE* out = std::fopen(file.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      // (An empty file: fwrite is not handed the empty vector's null data.)
      if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
      }
      std::fclose(out);
    }
    CVobixDatabase whole;
    const LoadResult wholeResult = whole.Load(file.string());
    const std::string expected =
        LoadReportJson(whole, wholeResult.added, LoadMessages(file.string(), wholeResult)).dump(1);
    for (const std::size_t window : {std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{4096},
                                     std::size_t{30000}, CVobixDatabase::kWindowBytes}) {
      SCOPED_TRACE(window);
      CVobixDatabase db;
      const LoadResult result = db.Load(file.string(), CVobixDatabase::FileBytes::kWithoutPixels, window);
      EXPECT_EQ(result.status, wholeResult.status);
      EXPECT_EQ(result.streamErrors, wholeResult.streamErrors);
      EXPECT_EQ(LoadReportJson(db, result.added, LoadMessages(file.string(), result)).dump(1), expected);
      // Its bitmaps convert to nothing.
      for (const auto& note : db.m_notes) {
        const CVobixBitmap* bitmap = note->FirstBitmap();
        if (bitmap != nullptr) {
          EXPECT_EQ(bitmap->Hold().info(), nullptr);
        }
      }
    }
  }
}

TEST_F(LoadGoldenTest, TheStreamedReportEscapesAsTheTreeDoes) {
  const fs::path file = dir_ / "awkward.dat";
  ASSERT_TRUE(awkwardTexts().writeTo(file.string()));
  CVobixDatabase db;
  const LoadResult result = db.Load(file.string());
  const bool loaded = result.added;
  ASSERT_EQ(db.m_notes.size(), 2u);
  // Messages carry what paths carry: control bytes, and bytes that are not UTF-8.
  std::vector<std::string> messages = LoadMessages(file.string(), result);
  messages.insert(messages.end(), {"", "tab\tnew\nline\x1b[31m\x01\x7f", "\xff\xfe cut \xc3", "\xe2\x82", "ok \xc3\xa9"});
  expectStreamedAsDumped(db, loaded, messages);
  expectStreamedAsDumped(db, false, {});
}

}  // namespace
}  // namespace vobix
