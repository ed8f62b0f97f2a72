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
  ASSERT_TRUE(r.skip(2));
  ASSERT_TRUE(r.readU32LE(&u32));
  EXPECT_EQ(u32, 0x12345678u);
  ASSERT_TRUE(r.readU16BE(&u16));
  EXPECT_EQ(u16, 0xA1B2);
}

}  // namespace
}  // namespace vobix
