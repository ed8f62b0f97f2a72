/*
 * Pins the byte layout of the Append, Store and Load helpers in both byte orders, against literal
 * bytes and by reading the result back with ByteReader.
 */
#include "platform/byte_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/byte_reader.h"

namespace vobix {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ByteWriter, WritesBothByteOrdersAsTheReaderReadsThem) {
  Bytes out;
  AppendU16LE(out, 0x0102);
  AppendU32LE(out, 0x12345678);
  AppendU16BE(out, 0xA1B2);
  AppendU32BE(out, 0xC1C2C3C4);
  AppendBytes(out, Bytes{7, 8});
  EXPECT_EQ(out, (Bytes{0x02, 0x01, 0x78, 0x56, 0x34, 0x12, 0xA1, 0xB2, 0xC1, 0xC2, 0xC3, 0xC4, 7, 8}));

  ByteReader r(out);
  std::uint16_t u16 = 0;
  std::uint32_t u32 = 0;
  // Steps over the leading 16-bit value, so the next read starts at offset 2.
  ASSERT_TRUE(r.skip(2));
  ASSERT_TRUE(r.readU32LE(&u32));
  EXPECT_EQ(u32, 0x12345678u);
  ASSERT_TRUE(r.readU16BE(&u16));
  EXPECT_EQ(u16, 0xA1B2);
}

TEST(ByteWriter, StoresInPlaceAndLoadsAgreeWithTheAppends) {
  Bytes out;
  AppendU16LE(out, 0xA1B2);
  AppendU16BE(out, 0xA1B2);
  AppendU32LE(out, 0xC1C2C3C4);
  // The low half goes first: offsets 8 to 15 hold 08 07 06 05 04 03 02 01, which load as
  // 0x0102030405060708.
  AppendU32LE(out, 0x05060708);
  AppendU32LE(out, 0x01020304);
  EXPECT_EQ(LoadU16LE(out.data()), 0xA1B2);
  EXPECT_EQ(LoadU16BE(out.data() + 2), 0xA1B2);
  EXPECT_EQ(LoadU32LE(out.data() + 4), 0xC1C2C3C4u);
  // Two little-endian halves make one little-endian word.
  EXPECT_EQ(LoadU64LE(out.data() + 8), 0x0102030405060708ull);

  // A length patched over its place once known: only those two bytes change.
  const Bytes before = out;
  StoreU16BE(out.data() + 2, 0x0F1E);
  ASSERT_EQ(out.size(), before.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(i);
    // Offsets 2 and 3 held A1 B2; a store of the wrong width or order would show at its index.
    EXPECT_EQ(out[i], i == 2 ? 0x0F : i == 3 ? 0x1E : before[i]);
  }
}

}  // namespace
}  // namespace vobix
