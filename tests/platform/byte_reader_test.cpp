/*
 * Checks ByteReader, a cursor over a run of bytes, by looking at return values and position()
 * together. The cases lay out a few bytes, read numbers, spans, skips or length-prefixed blocks
 * from them, and then see where the cursor stopped. The rule behind them is that a read which runs
 * short returns false but still moves to the end, while a cursor already past the end stays put.
 */
#include "platform/byte_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace vobix {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ByteReader, ReadsBothByteOrders) {
  // No value here reads the same both ways, so a mixed-up byte order would show as 0x78563412 or
  // 0x0201.
  const Bytes data = {0x78, 0x56, 0x34, 0x12, 0x01, 0x02, 0xFF};
  ByteReader r(data);
  std::uint32_t u32 = 0;
  std::uint16_t u16 = 0;
  std::uint8_t u8 = 0;
  ASSERT_TRUE(r.readU32LE(&u32));
  EXPECT_EQ(u32, 0x12345678u);
  ASSERT_TRUE(r.readU16BE(&u16));
  EXPECT_EQ(u16, 0x0102);
  ASSERT_TRUE(r.readU8(&u8));
  EXPECT_EQ(u8, 0xFF);
  EXPECT_EQ(r.position(), 7u);
  EXPECT_FALSE(r.readU8(&u8));
  EXPECT_EQ(r.position(), 7u);
}

TEST(ByteReader, ShortReadsConsumeWhatTheyGot) {
  const Bytes data = {1, 2, 3};
  {
    ByteReader r(data);
    std::uint32_t v = 0;
    EXPECT_FALSE(r.readU32LE(&v));
    EXPECT_EQ(r.position(), 3u);
  }
  {
    ByteReader r(data);
    std::span<const std::uint8_t> got;
    ASSERT_TRUE(r.skip(1));
    EXPECT_FALSE(r.readSpan(5, &got));
    // Two of the five bytes asked for were left after the skip, and the failed read still hands
    // those over.
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(r.position(), 3u);
  }
  {
    ByteReader r(data);
    ASSERT_TRUE(r.skip(2));
    EXPECT_FALSE(r.skip(2));
    EXPECT_EQ(r.position(), 3u);
    // Skipping nothing succeeds even at the end, since no byte is missing.
    EXPECT_TRUE(r.skip(0));
  }
}

TEST(ByteReader, BeyondTheEndEveryReadFailsAndNothingMovesBack) {
  const Bytes data = {1, 2, 3};
  ByteReader r(data);
  r.seek(0x1'0000'0010);  // a body's start plus D may lie far beyond the end
  std::uint8_t b = 0;
  std::uint32_t v = 0;
  std::span<const std::uint8_t> got;
  EXPECT_FALSE(r.readU8(&b));
  EXPECT_FALSE(r.readU32LE(&v));
  EXPECT_FALSE(r.readSpan(1, &got));
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(r.skip(1));
  // This position needs more than 32 bits; a cursor cut to 32 would stand at 0x10.
  EXPECT_EQ(r.position(), 0x1'0000'0010u);
}

TEST(ByteReader, Blocks) {
  ByteReader::BlockBuffer buffer{};
  std::size_t kept = 99;
  {
    // An empty block read into a buffer fails after its length; passed over it succeeds.
    const Bytes empty = {0, 0, 0, 0};
    ByteReader r(empty);
    EXPECT_FALSE(r.readBlockLE32(&buffer, &kept));
    EXPECT_EQ(r.position(), 4u);
    ByteReader s(empty);
    EXPECT_TRUE(s.skipBlockLE32());
    EXPECT_EQ(s.position(), 4u);
  }
  {
    // A block over 128 bytes is passed over whole and keeps its first 128.
    Bytes data = {200, 0, 0, 0};
    for (int i = 0; i < 200; ++i) data.push_back(static_cast<std::uint8_t>(i));
    data.push_back(0xEE);
    ByteReader r(data);
    ASSERT_TRUE(r.readBlockLE32(&buffer, &kept));
    EXPECT_EQ(kept, 128u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[127], 127);
    // 4 length bytes and all 200 of the block, so the cursor stands on 0xEE, ready for what
    // follows, though 72 bytes were dropped.
    EXPECT_EQ(r.position(), 204u);
  }
  {
    // A block that the data end inside fails, and passes over what there was.
    const Bytes data = {10, 0, 0, 0, 'a', 'b', 'c'};
    ByteReader r(data);
    EXPECT_FALSE(r.readBlockLE32(&buffer, &kept));
    EXPECT_EQ(kept, 3u);
    // 4 length bytes and the 3 that were there, not the 10 that were promised.
    EXPECT_EQ(r.position(), 7u);
    ByteReader s(data);
    EXPECT_FALSE(s.skipBlockLE32());
    EXPECT_EQ(s.position(), 7u);
  }
  {
    const Bytes data = {2, 0, 0, 0, '4', '2'};
    ByteReader r(data);
    ASSERT_TRUE(r.readBlockLE32(&buffer, &kept));
    EXPECT_EQ(kept, 2u);
    EXPECT_EQ(buffer[0], '4');
    EXPECT_EQ(buffer[1], '2');
  }
}

}  // namespace
}  // namespace vobix
