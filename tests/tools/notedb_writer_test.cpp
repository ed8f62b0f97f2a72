/*
 * Pins the bytes the note database writer produces, from packed pixel rows up to whole records.
 * The tests build their input with chained Body, Record and NoteDb calls or with the picture
 * helpers, and compare the result with bytes written out by hand. Some ask for declared lengths
 * that disagree with the content, since the writer must be able to make malformed files as well as
 * good ones. No state is shared between the tests.
 */
#include "tools/notedb_writer/notedb_writer.h"

#include <gtest/gtest.h>

namespace vobix::writer {
namespace {

TEST(NoteDbWriter, BuildsTheWorkedExampleByteForByte) {
  const Bytes block1{1, 2, 3};
  const Bytes tag7{0xAA, 0xBB};
  NoteDb db;
  db.leadingBlock(1, block1).leadingBlock(2, Bytes{});
  db.record(Record(42).body(
      Body(32).colour(1).pen(0).line(10, 20, 30, 40).other(7, tag7).text(5, 6, 48, 12, 0, "Hi")));
  // Envelope lengths are four bytes, low byte first, while the version inside the body has its
  // high byte first. D counts the body alone: 18 header + 3 colour + 2 pen + 5 line + 5 tag 7 + 10
  // text = 43, or 0x2B.
  const Bytes expected{
      0x03, 0, 0, 0, 0x01, 0x02, 0x03,  // leading block 1
      0, 0, 0, 0,                       // leading block 2
      0x02, 0, 0, 0, 0x34, 0x32,        // field 1: "42"
      1, 0, 0, 0, 0x2D, 1, 0, 0, 0, 0x2D, 1, 0, 0, 0, 0x2D, 1, 0, 0, 0, 0x2D,
      1, 0, 0, 0, 0x2D, 1, 0, 0, 0, 0x2D, 1, 0, 0, 0, 0x2D,  // fields 2 to 8
      0x2B, 0, 0, 0,                                          // D = 43
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 0,  // header, version 32
      0x04, 0x00, 0x01,                                        // colour 1
      0x03, 0x00,                                              // pen 0
      0x00, 0x0A, 0x14, 0x1E, 0x28,                            // line
      0x07, 0x00, 0x02, 0xAA, 0xBB,                            // tag 7
      0x01, 0x05, 0x06, 0x30, 0x0C, 0x00, 0x02, 0x48, 0x69, 0x00,  // text "Hi"
  };
  EXPECT_EQ(db.bytes(), expected);
}

TEST(NoteDbWriter, OverridesAndCutsEnvelopes) {
  Record r(7);
  // The given 99 stands in D although the body is one byte, and field 5 shrinks to its bare
  // four-byte length.
  r.field(5, "", 0).dataLength(99).body(Bytes{0xEE});
  const Bytes bytes = r.bytes();
  // Field 1 "7" (5 bytes), fields 2-4 (5 each), field 5 empty (4), 6-8 (5 each), D, body.
  ASSERT_EQ(bytes.size(), 5u + 15u + 4u + 15u + 4u + 1u);
  EXPECT_EQ(bytes[5 + 15], 0u);                    // field 5's length
  // One body byte follows the four bytes of D, so D's low byte lies five from the end.
  EXPECT_EQ(bytes[bytes.size() - 5], 99u);         // D as given
  EXPECT_EQ(bytes.back(), 0xEEu);
  EXPECT_EQ(Record(7).stopAfterField(1).bytes(), (Bytes{1, 0, 0, 0, '7'}));
  // Stopping after 9 ends with D: 5 bytes for field 1, seven fields of 5, then 4.
  EXPECT_EQ(Record(7).stopAfterField(9).bytes().size(), 5u + 35u + 4u);
  // A declared length longer than the content, as a field cut short.
  EXPECT_EQ(Record(7).field(1, "12", 200).stopAfterField(1).bytes(), (Bytes{200, 0, 0, 0, '1', '2'}));
}

TEST(NoteDbWriter, TextAndBitmapLengthsCanLie) {
  const Bytes payload{9, 9, 9};
  // The claimed 5 is written before the two real characters, and 1000 goes out as 0x03, 0xE8
  // before a payload of three bytes.
  const Bytes body = Body(0x0100).text(0, 0, 0, 0, 0, "ab", 5).bitmap(1, 2, 3, 4, 3, payload, 1000).bytes();
  const Bytes expected{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0, 0, 0, 0,
                       1, 0, 0, 0, 0, 0, 5, 'a', 'b', 0,
                       2, 1, 2, 3, 4, 3, 0, 0x03, 0xE8, 9, 9, 9};
  EXPECT_EQ(body, expected);
}

TEST(NoteDbWriter, EncodesRunLengthStreamsWithLengthAndTerminator) {
  struct Case {
    Bytes image;
    Bytes stream;
  };
  // The first two bytes count what follows them, the closing zero pair included: five 0xAA make
  // one count-and-value pair, so 2 + 2 = 4. An empty image still has the terminator and gives 2.
  const Case cases[] = {
      {{}, {0x00, 0x02, 0x00, 0x00}},
      {{0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, {0x00, 0x04, 0x05, 0xAA, 0x00, 0x00}},
      {{1, 2, 2}, {0x00, 0x06, 0x01, 0x01, 0x02, 0x02, 0x00, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeRle(c.image), c.stream);
  // Runs longer than 255 are split.
  const Bytes longRun(300, 7);
  EXPECT_EQ(EncodeRle(longRun), (Bytes{0x00, 0x06, 255, 7, 45, 7, 0, 0}));
}

TEST(NoteDbWriter, PacksRowsMostSignificantBitsFirst) {
  Picture pic(3, 2, 2);
  pic.set(0, 0, 3);
  pic.set(2, 0, 1);
  pic.set(1, 1, 2);
  // Row length 2 at depth 2 for width 3 (6 bits rounded up to a word).
  EXPECT_EQ(HandheldRowLength(3, 2), 2u);
  // Row 0 holds 3, 0, 1 as the bits 11 00 01 with two zero bits after them; the second byte of
  // each row is padding.
  EXPECT_EQ(PackRows(pic, 2), (Bytes{0b11000100, 0, 0b00100000, 0}));
  EXPECT_EQ(HandheldRowLength(160, 1), 20u);
  EXPECT_EQ(HandheldRowLength(160, 8), 160u);
  // 161 bytes is odd and is rounded up to 162.
  EXPECT_EQ(HandheldRowLength(161, 8), 162u);
}

TEST(NoteDbWriter, MakesPayloadsWithTablesAndCompression) {
  const Picture pic = TestPicture(16, 4, 4, 1);
  const std::vector<Rgb> table{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  const Bytes p = MakePayload(pic, PayloadOptions().compress().table(table));
  ASSERT_GE(p.size(), 30u);
  EXPECT_EQ(p[0] << 8 | p[1], 16);   // width
  EXPECT_EQ(p[2] << 8 | p[3], 4);    // height
  EXPECT_EQ(p[4] << 8 | p[5], 8);    // row length
  EXPECT_EQ(p[6] << 8 | p[7], 0xC000);
  EXPECT_EQ(p[8], 4);                // pixel size
  EXPECT_EQ(p[13], 1);               // compression type
  EXPECT_EQ(p[16] << 8 | p[17], 3);  // colour count
  EXPECT_EQ((Bytes{p.begin() + 18, p.begin() + 22}), (Bytes{0, 255, 0, 0}));
  // 16 header bytes, 2 for the count and 3 colours of 4 bytes put the pixel data at offset 30.
  EXPECT_EQ((Bytes{p.begin() + 30, p.end()}), EncodeRle(PackRows(pic, 8)));

  const Bytes plain = MakePayload(pic);
  // Without a table the rows follow the header at once: 4 rows of 8 bytes are 32.
  EXPECT_EQ(plain.size(), 16u + 32u);
  EXPECT_EQ(plain[6] << 8 | plain[7], 0);
}

TEST(NoteDbWriter, TestPictureUsesEveryIndexOfItsDepth) {
  for (int depth : {1, 2, 4, 8}) {
    SCOPED_TRACE(depth);
    const Picture pic = TestPicture(160, 124, depth);
    std::vector<bool> seen(256, false);
    for (std::uint8_t v : pic.pixels) seen[v] = true;
    for (int i = 0; i < (1 << depth); ++i) EXPECT_TRUE(seen[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(pic.at(0, 0), pic.ink());
  }
}

}  // namespace
}  // namespace vobix::writer
