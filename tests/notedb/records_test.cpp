// Reading note database files made in memory: the file grammar, the record
// statuses and how a load sums them up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notedb/elements.h"
#include "notedb/vobix_database.h"
#include "tests/notedb/load_bytes.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix {
namespace {

using writer::Body;
using writer::Bytes;
using writer::NoteDb;
using writer::Record;

// A store together with the result of the one load that filled it. Tests get it through a
// unique_ptr, so db stays at the same address from the load to the end of the test.
struct Loaded {
  CVobixDatabase db;
  LoadResult result;

  // In store order, so that a comparison also covers the order in which records were read.
  [[nodiscard]] std::vector<int> ids() const {
    std::vector<int> out;
    for (const auto& note : db.m_notes) out.push_back(note->m_nRecordId);
    return out;
  }
};

// Starts from a new store on each call, so ids and status come from these bytes alone. The
// temporary file is gone when this returns; the tests look at what the store kept.
std::unique_ptr<Loaded> load(const Bytes& bytes) {
  auto l = std::make_unique<Loaded>();
  l->result = vobix::testing::LoadNoteBytes(l->db, bytes);
  return l;
}

// A sound payload of 8 x 2 pixels at 8 bits. unrecognised() puts it into an element that states
// depth 3, so the stated depth is what makes that record fail.
Bytes depth8Payload() {
  return writer::MakePayload(writer::TestPicture(8, 2, 8));
}

// The smallest record used here that leaves an element: one line. The tests for cut files also
// rely on its size to find where a record starts.
Record good(int id) { return Record(id).body(Body().line(1, 2, 3, 4)); }
// Version 31 is one below the lowest version that is accepted, 32.
Record tooOld(int id) { return Record(id).body(Body(31).line(1, 2, 3, 4)); }
// The data length is 0 and no body bytes follow, so the next record begins right after the length.
Record damaged(int id) { return Record(id).dataLength(0).body(Bytes{}); }
// The line before the bitmap is well formed, but a failing element costs the whole record: its
// note is not stored.
Record unrecognised(int id) {
  return Record(id).body(Body().line(1, 2, 3, 4).bitmap(0, 0, 8, 2, 3, depth8Payload()));
}

// The bytes are written out by hand instead of by NoteDb, so a mistake shared by the writer and
// the reader would still show. D counts the 18-byte header and the elements: 18 + 3 + 2 + 5 + 5 +
// 10 = 43.
TEST(LoadRecords, WorkedExample) {
  const Bytes file = {
      0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03,              // leading block 1
      0x00, 0x00, 0x00, 0x00,                                // leading block 2, empty
      0x02, 0x00, 0x00, 0x00, 0x34, 0x32,                    // field 1: "42"
      0x01, 0x00, 0x00, 0x00, 0x2D, 0x01, 0x00, 0x00, 0x00, 0x2D,  // fields 2 to 8
      0x01, 0x00, 0x00, 0x00, 0x2D, 0x01, 0x00, 0x00, 0x00, 0x2D,
      0x01, 0x00, 0x00, 0x00, 0x2D, 0x01, 0x00, 0x00, 0x00, 0x2D,
      0x01, 0x00, 0x00, 0x00, 0x2D,
      0x2B, 0x00, 0x00, 0x00,                                // D = 43
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // record header,
      0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00,  // version 32
      0x04, 0x00, 0x01,                                      // colour change 1
      0x03, 0x00,                                            // pen change 0
      0x00, 0x0A, 0x14, 0x1E, 0x28,                          // line (10, 20)-(30, 40)
      0x07, 0x00, 0x02, 0xAA, 0xBB,                          // tag 7, passed over
      0x01, 0x05, 0x06, 0x30, 0x0C, 0x00, 0x02, 0x48, 0x69, 0x00,  // text "Hi"
  };
  const auto l = load(file);
  EXPECT_TRUE(l->result.added);
  EXPECT_EQ(l->db.m_nStatus, LOAD_OK);
  EXPECT_TRUE(l->result.streamErrors.empty());
  ASSERT_EQ(l->db.m_notes.size(), 1u);
  const CVobixNote& note = *l->db.m_notes[0];
  EXPECT_EQ(note.m_nRecordId, 42);
  // The version is the big-endian pair at header bytes 12 and 13, here 00 20.
  EXPECT_EQ(note.m_nVersion, 32);
  EXPECT_EQ(note.m_nStatus, LOAD_OK);
  // The header starts at byte 56: 7 + 4 for the leading blocks, 6 for field 1, 7 x 5 for fields 2
  // to 8, and 4 for the data length.
  EXPECT_TRUE(std::equal(note.m_header.begin(), note.m_header.end(), file.begin() + 56));
  // Five elements were read but four are kept, since tag 7 leaves no element behind.
  ASSERT_EQ(note.m_elements.size(), 4u);
  const auto* colour = dynamic_cast<const CVobixColourChange*>(note.m_elements[0].get());
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->m_nColour, 1);
  const auto* pen = dynamic_cast<const CVobixPenChange*>(note.m_elements[1].get());
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->m_nPenType, 0);
  const auto* line = dynamic_cast<const CVobixLine*>(note.m_elements[2].get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->m_x1, 10);
  EXPECT_EQ(line->m_y1, 20);
  EXPECT_EQ(line->m_x2, 30);
  EXPECT_EQ(line->m_y2, 40);
  // The static_cast below relies on this check, so it has to be fatal.
  ASSERT_TRUE(note.m_elements[3]->IsKindOf<CVobixText>());
  const auto& text = static_cast<const CVobixText&>(*note.m_elements[3]);
  EXPECT_EQ(text.m_x, 5);
  EXPECT_EQ(text.m_y, 6);
  EXPECT_EQ(text.m_width, 48);
  EXPECT_EQ(text.m_height, 12);
  EXPECT_EQ(text.m_nAttribute, 0);
  EXPECT_EQ(text.m_text, "Hi");
}

// The table fixes how statuses combine. Too old wins wherever it stands (OU, DOD, UOG); between
// damaged and unrecognised the later record decides (UD, DU); a good record does not clear an
// earlier failure (GDG).
TEST(LoadRecords, StatusesSumUp) {
  struct Case {
    std::string records;  // G good, O too old, D damaged, U unrecognised
    int status;
  };
  const Case cases[] = {
      {"", LOAD_OK},           {"GG", LOAD_OK},          {"UD", LOAD_DAMAGED},
      {"DU", LOAD_UNRECOGNISED}, {"OU", LOAD_TOO_OLD},   {"DOD", LOAD_TOO_OLD},
      {"GDG", LOAD_DAMAGED},   {"UOG", LOAD_TOO_OLD},    {"GUGUG", LOAD_UNRECOGNISED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    NoteDb db;
    std::vector<int> goodIds;
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      // Ids follow the position in the string, so a dropped record leaves a gap: GDG must give 1
      // and 3.
      const int id = static_cast<int>(i) + 1;
      switch (c.records[i]) {
        case 'G': db.record(good(id)); goodIds.push_back(id); break;
        case 'O': db.record(tooOld(id)); break;
        case 'D': db.record(damaged(id)); break;
        default: db.record(unrecognised(id)); break;
      }
    }
    const auto l = load(db.bytes());
    EXPECT_EQ(l->db.m_nStatus, c.status);
    EXPECT_EQ(l->ids(), goodIds);
    // One stored note is enough for added to be true, whatever the status says about the other
    // records.
    EXPECT_EQ(l->result.added, !goodIds.empty());
    EXPECT_TRUE(l->result.streamErrors.empty());
  }
}

// A file's bytes with the ids that must be stored, in order, and the status the load must end
// with.
struct FileCase {
  const char* name;
  Bytes file;
  std::vector<int> ids;
  int status;
};

void checkFiles(const std::vector<FileCase>& cases) {
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto l = load(c.file);
    EXPECT_EQ(l->ids(), c.ids);
    EXPECT_EQ(l->db.m_nStatus, c.status);
    // Expecting ids means expecting added: the store was empty before the load, so a note in it
    // came from this file.
    EXPECT_EQ(l->result.added, !c.ids.empty());
  }
}

// Takes a copy, so one file can be cut at several places. The size must not exceed the length, or
// resize would add zero bytes instead of cutting.
Bytes cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// Bytes that run out before field 1 is complete are a normal end of the records, not damage, so
// each case here ends with LOAD_OK.
TEST(LoadRecords, WhereTheRecordsEnd) {
  const Bytes three = NoteDb().record(good(1)).record(good(2)).record(good(3)).bytes();
  // The length of the last record; three.size() - third is where it starts. Cutting 2 bytes
  // further on splits the 4-byte length of field 1, and 4 bytes further on leaves the length
  // without its contents.
  const std::size_t third = good(3).bytes().size();
  // A block of 10 bytes behind a 4-byte length: cut to 9 bytes, the file keeps 5 of the 10.
  const Bytes bigBlock1 = NoteDb().leadingBlock(1, Bytes(10, 7)).bytes();
  const Bytes bigBlock2 = NoteDb().leadingBlock(2, Bytes(10, 7)).bytes();
  checkFiles({
      {"only the leading blocks", NoteDb().bytes(), {}, LOAD_OK},
      {"empty file", {}, {}, LOAD_OK},
      {"inside leading block 1", cut(bigBlock1, 9), {}, LOAD_OK},
      {"inside leading block 2", cut(bigBlock2, bigBlock2.size() - 2), {}, LOAD_OK},
      {"leading block 1 longer than the file", NoteDb().leadingBlock(1, {}, 0xFFFFFFFF)
           .record(good(1)).bytes(), {}, LOAD_OK},
      {"field 1 of length 0 ends the records",
       NoteDb().record(good(1)).record(Record(2).field(1, "")).record(good(3)).bytes(), {1},
       LOAD_OK},
      {"inside field 1's length", cut(three, three.size() - third + 2), {1, 2}, LOAD_OK},
      {"inside field 1", cut(three, three.size() - third + 4), {1, 2}, LOAD_OK},
  });
}

// Once field 1 has been read, a file that ends before the data length is complete counts as
// damaged, unlike an end inside field 1.
TEST(LoadRecords, DamagedEnvelopes) {
  const Bytes two = NoteDb().record(good(1)).record(good(2)).bytes();
  // Used to find the start of record 2. Its fields hold one byte each and so take 5 with their
  // lengths: offset 14 is just after the length of field 3, and the data length begins at 8 x 5 =
  // 40, so offset 41 leaves one byte of it.
  const std::size_t second = good(2).bytes().size();
  checkFiles({
      // The next record begins right after field 5's 4-byte length.
      {"field 5 of length 0",
       NoteDb().record(Record(5).field(5, "").stopAfterField(5)).record(good(77)).bytes(), {77},
       LOAD_DAMAGED},
      {"data length 0", NoteDb().record(damaged(1)).record(good(2)).bytes(), {2}, LOAD_DAMAGED},
      {"inside field 3", cut(two, two.size() - second + 14), {1}, LOAD_DAMAGED},
      {"inside the data length", cut(two, two.size() - second + 41), {1}, LOAD_DAMAGED},
  });
}

// Failures inside a body make the record unrecognised or too old, not damaged. The header takes 18
// bytes, so a data length of 18 is a note without elements and 17 is a failure.
TEST(LoadRecords, Bodies) {
  // Puts a good record 9 behind the one under test. Finding 9 in the store shows that reading went
  // on from the right place, also after a failure.
  auto then9 = [](const Record& r) { return NoteDb().record(r).record(good(9)).bytes(); };
  // Sets header bytes 12 and 13, high byte first: 01 00 is version 256 and is accepted, while a
  // reader that looked at the low byte alone would see 0 and call it too old.
  auto version = [](std::uint8_t hi, std::uint8_t lo) {
    Bytes header(18, 0);
    header[12] = hi;
    header[13] = lo;
    return Record(1).body(Body().header(header));
  };
  checkFiles({
      {"data length 18: no elements", then9(Record(1)), {1, 9}, LOAD_OK},
      {"data length 17", then9(Record(1).body(Bytes(17, 0))), {9}, LOAD_UNRECOGNISED},
      {"version 00 1F", then9(version(0x00, 0x1F)), {9}, LOAD_TOO_OLD},
      {"version 00 20", then9(version(0x00, 0x20)), {1, 9}, LOAD_OK},
      {"version 01 00", then9(version(0x01, 0x00)), {1, 9}, LOAD_OK},
      {"bitmap of depth 3", then9(unrecognised(1)), {9}, LOAD_UNRECOGNISED},
      {"bitmap refused: width 0",
       then9(Record(1).body(Body().bitmap(0, 0, 8, 1, 8, writer::PayloadHeader(0, 1, 8, 0, 8, 0)))),
       {9}, LOAD_UNRECOGNISED},
      {"bitmap payload under 16 bytes",
       then9(Record(1).body(Body().bitmap(0, 0, 8, 1, 8, Bytes(15, 1)))), {9}, LOAD_UNRECOGNISED},
      // The element reads on into the next record; the next record is still
      // read from the end of the failed body.
      {"last element claims more than remains",
       then9(Record(1).body(Body().line(1, 2, 3, 4).other(7, Bytes(2, 0), 6))), {9},
       LOAD_UNRECOGNISED},
      {"text runs past the body",
       then9(Record(1).body(Body().text(0, 0, 9, 9, 0, "ab", 9))), {9}, LOAD_UNRECOGNISED},
      {"body ends inside an element",
       then9(Record(1).body(Body().raw(Bytes{0, 1, 2}))), {9}, LOAD_UNRECOGNISED},
      {"data length past the end of the file",
       NoteDb().record(good(1)).record(good(2).dataLength(1000)).bytes(), {1},
       LOAD_UNRECOGNISED},
      // P + D is computed in 64 bits: it must not wrap back into the file.
      {"data length 0xFFFFFFFF", NoteDb().record(good(1)).record(tooOld(2).dataLength(0xFFFFFFFF))
           .record(good(3)).bytes(), {1}, LOAD_TOO_OLD},
      {"header cut by the end of the file", cut(NoteDb().record(good(1)).bytes(), 70), {},
       LOAD_UNRECOGNISED},
  });
}

// A text of stated length L takes L + 1 bytes from the body. The text ends at the first zero among
// them, but the bytes after that zero are still consumed; otherwise the pen change behind "a"
// would be read from the wrong place.
TEST(LoadRecords, ElementKinds) {
  const Bytes file =
      NoteDb()
          .record(Record(3).body(Body()
                                     .other(200, Bytes{})
                                     .text(1, 2, 3, 4, 5, "")
                                     .colour(0x0102)
                                     .raw(Bytes{1, 0, 0, 0, 0, 0, 2, 'x', 'y', 'z'})
                                     .raw(Bytes{1, 0, 0, 0, 0, 0, 3, 'a', 0, 'b', 'c'})
                                     .pen(255)
                                     .other(5, Bytes{9, 9, 9})))
          .bytes();
  const auto l = load(file);
  ASSERT_EQ(l->db.m_nStatus, LOAD_OK);
  ASSERT_EQ(l->db.m_notes.size(), 1u);
  const auto& elements = l->db.m_notes[0]->m_elements;
  ASSERT_EQ(elements.size(), 5u);  // the two elements of other tags leave nothing
  const auto* empty = dynamic_cast<const CVobixText*>(elements[0].get());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->m_text, "");
  EXPECT_EQ(empty->m_nAttribute, 5);
  const auto* colour = dynamic_cast<const CVobixColourChange*>(elements[1].get());
  ASSERT_NE(colour, nullptr);
  // Two bytes, high byte first: 1 x 256 + 2 = 258. Read the other way round they would give 513.
  EXPECT_EQ(colour->m_nColour, 258);
  const auto* noZero = dynamic_cast<const CVobixText*>(elements[2].get());
  ASSERT_NE(noZero, nullptr);
  EXPECT_EQ(noZero->m_text, "xyz");  // no zero among the L + 1 bytes: all of them
  const auto* stopsAtZero = dynamic_cast<const CVobixText*>(elements[3].get());
  ASSERT_NE(stopsAtZero, nullptr);
  EXPECT_EQ(stopsAtZero->m_text, "a");
  const auto* pen = dynamic_cast<const CVobixPenChange*>(elements[4].get());
  ASSERT_NE(pen, nullptr);
  // The pen type is an unsigned byte; 255 must not turn into -1.
  EXPECT_EQ(pen->m_nPenType, 255);
}

TEST(LoadRecords, EnvelopeFieldsOver128Bytes) {
  // Only field 1's first 128 bytes are kept: the digits after them do not count.
  const std::string longId = std::string(127, '0') + "5" + std::string(72, '9');
  // The id has 127 zeros and a 5 in its first 128 bytes, then 72 nines, so it reads as 5. Bytes
  // that are not kept must still be passed over, in field 1 as in the 300 bytes of field 4, or
  // record 2 would not be found.
  const Bytes file = NoteDb()
                         .record(Record(1).field(1, longId).field(4, std::string(300, 'x')))
                         .record(good(2))
                         .bytes();
  const auto l = load(file);
  EXPECT_EQ(l->ids(), (std::vector<int>{5, 2}));
  EXPECT_EQ(l->db.m_nStatus, LOAD_OK);
}

TEST(LoadRecords, Bitmaps) {
  const writer::Picture pic1 = writer::TestPicture(160, 124, 1, 1);
  const writer::Picture pic8 = writer::TestPicture(160, 124, 8, 2);
  const Bytes file =
      NoteDb()
          .record(Record(1).body(Body()
                                     .line(0, 0, 5, 5)
                                     .picture(pic1, writer::PayloadOptions().compress())
                                     .picture(pic8)))
          .bytes();
  const auto l = load(file);
  ASSERT_EQ(l->db.m_notes.size(), 1u);
  const CVobixNote& note = *l->db.m_notes[0];
  ASSERT_EQ(note.m_elements.size(), 3u);
  const CVobixBitmap* first = note.FirstBitmap();
  ASSERT_NE(first, nullptr);
  // The line is element 0, so the first bitmap is element 1, the compressed one.
  EXPECT_EQ(first, note.m_elements[1].get());
  EXPECT_EQ(first->m_depth, 1);
  // 160 pixels at 1 bit are 20 bytes, already a multiple of 4, so the rows need no padding.
  EXPECT_EQ(first->m_pInfo->bmiHeader.biSizeImage, 20u * 124u);
  // Bottom-left pixel of the DIB is the picture's bottom-left pixel.
  EXPECT_EQ(first->m_pBits[0] >> 7, pic1.at(0, 123));
  EXPECT_TRUE(note.m_elements[2]->IsKindOf<CVobixBitmap>());

  // A note without a bitmap gives a null pointer, which callers have to check for.
  const auto none = load(NoteDb().record(good(1)).bytes());
  EXPECT_EQ(none->db.m_notes[0]->FirstBitmap(), nullptr);
}

// The palette index of pixel (x, y) from the top, read from the bottom-up DIB.
int dibIndex(const CVobixBitmap& b, int x, int y) {
  // Kept in a local until the index has been worked out, because row points into its bits.
  const HeldDib dib = b.Hold();
  const BITMAPINFOHEADER& h = dib.info()->bmiHeader;
  const std::uint64_t rowLength = DibRowLength(h.biWidth, h.biBitCount);
  // Rows are stored from the bottom up: with a height of 20, y = 0 is stored row 19.
  const std::uint8_t* row = dib.bits() + (h.biHeight - 1 - y) * rowLength;
  const int bit = x * h.biBitCount;
  // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 starts at bit 12: byte
  // 1, shifted by 8 - 4 - 4 = 0 and masked with 15, its low half.
  return (row[bit / 8] >> (8 - h.biBitCount - bit % 8)) & ((1 << h.biBitCount) - 1);
}

// Goes by the size of the picture, so the padding at the end of a DIB row is not compared. Stops
// at the first pixel that differs.
bool samePixels(const CVobixBitmap& b, const writer::Picture& pic) {
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      if (dibIndex(b, x, y) != pic.at(x, y)) return false;
    }
  }
  return true;
}

TEST(LoadRecords, PixelsOfManyNotesSurviveTheStore) {
  // Plain rows of the DIB row length become pixel buffers inside the loaded
  // bytes; other rows are copied. Both must hold the picture, also after
  // the store that loaded them is gone.
  std::vector<writer::Picture> pictures;
  NoteDb db;
  for (int i = 0; i < 12; ++i) {
    // Depths run through 1, 2, 4 and 8. Rows of 160 pixels take 20, 40, 80 or 160 bytes and need
    // no padding; rows of 37 pixels, which also meet the four depths, take 5, 10, 19 or 37 bytes
    // and do. Pictures 0, 5 and 10 are compressed.
    const int depth = 1 << (i % 4);
    pictures.push_back(writer::TestPicture(i % 3 == 0 ? 37 : 160, 20 + i, depth, static_cast<unsigned>(i)));
    db.record(Record(i).body(Body().line(0, 0, 1, 1).picture(
        pictures.back(), writer::PayloadOptions().compress(i % 5 == 0))));
  }
  // Declared outside the block below, so the notes outlive the store they are moved out of.
  std::vector<std::unique_ptr<CVobixNote>> kept;
  {
    const auto l = load(db.bytes());
    ASSERT_EQ(l->db.m_notes.size(), 12u);
    for (auto& note : l->db.m_notes) kept.push_back(std::move(note));
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(i);
    const CVobixBitmap* b = kept[i]->FirstBitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(samePixels(*b, pictures[i]));
  }
}

TEST(LoadRecords, BitmapRunningPastItsBodyLeavesTheNextRecordIntact) {
  // Record 1's bitmap claims the bytes of record 2 as its plain rows (4-byte
  // rows, as long as the DIB's). The record fails; record 2, read from the
  // end of record 1's body, must still be what the file holds.
  const Bytes next = NoteDb().record(good(2)).record(good(3)).bytes();
  const Bytes records23(next.begin() + 15, next.end());  // without the leading blocks
  // Rounds down, so up to 3 bytes may not fit into rows; the payload length given below, 16 for
  // the payload header plus the size of both records, covers them as well.
  const auto rows = static_cast<std::int16_t>(records23.size() / 4);
  const Bytes file = NoteDb()
                         .record(Record(1).body(Body().bitmap(
                             0, 0, 4, 4, 8, writer::PayloadHeader(4, rows, 4, 0, 8, 0),
                             static_cast<std::uint16_t>(16 + records23.size()))))
                         .raw(records23)
                         .bytes();
  const auto l = load(file);
  EXPECT_EQ(l->ids(), (std::vector<int>{2, 3}));
  EXPECT_EQ(l->db.m_nStatus, LOAD_UNRECOGNISED);
}

TEST(LoadRecords, StreamErrorsDoNotFailTheRecord) {
  // The stream states a length of 4 and holds two runs, 3 pixels of value 1 and 2 of value 2: 5 of
  // the 16 pixels, without the closing pair of zeros.
  Bytes broken = writer::PayloadHeader(8, 2, 8, 0, 8, 1);
  broken.insert(broken.end(), {0, 4, 3, 1, 2, 2});  // no terminator
  const Bytes file = NoteDb()
                         .record(Record(1).body(Body().bitmap(0, 0, 8, 2, 8, broken)))
                         .record(good(2))
                         .bytes();
  const auto l = load(file);
  // A broken stream costs neither the note nor its bitmap, and the status stays LOAD_OK;
  // streamErrors is where it shows.
  EXPECT_EQ(l->ids(), (std::vector<int>{1, 2}));
  EXPECT_EQ(l->db.m_nStatus, LOAD_OK);
  EXPECT_EQ(l->result.streamErrors, std::vector<RleEnd>{RleEnd::kNoTerminator});
  ASSERT_NE(l->db.m_notes[0]->FirstBitmap(), nullptr);

  // A bitmap is checked as soon as its payload has been read, before the
  // body's remaining count is checked: its stream's error is told even when
  // the record then fails.
  const Bytes overlong = NoteDb()
                             .record(Record(1).body(Body().bitmap(0, 0, 8, 2, 8, broken)).dataLength(30))
                             .record(good(2))
                             .bytes();
  // A data length of 30 leaves 12 bytes after the header, while the payload alone has 16 + 6 = 22,
  // so the bitmap runs past its body. The ids are not compared here, because the body's stated end
  // falls inside the bitmap and not at the start of record 2.
  const auto m = load(overlong);
  EXPECT_EQ(m->db.m_nStatus, LOAD_UNRECOGNISED);
  EXPECT_EQ(m->result.streamErrors, std::vector<RleEnd>{RleEnd::kNoTerminator});
}

}  // namespace
}  // namespace vobix
