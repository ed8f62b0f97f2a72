/*
 * Checks that table lookups over byte indices, through ByteLookup::Run and LookUpBytes, yield the
 * table's 32-bit entry for each index. One test sweeps lengths and start offsets between guard
 * words; the other takes each byte value once and compares both routes.
 */
#include "render/pixel_fill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vobix {
namespace {

// A table whose four bytes differ in every entry, and indices that reach
// every entry, both halves of the table and every position of a 64-index
// block.
std::vector<std::uint32_t> MixedTable() {
  std::vector<std::uint32_t> table(256);
  std::uint32_t v = 0x9E3779B9u;
  for (std::uint32_t& entry : table) {
    v = v * 1664525u + 1013904223u;
    entry = v;
  }
  return table;
}

TEST(ByteLookup, EveryLengthAndPlaceGivesTheTablesPixelsAndWritesNothingBeyond) {
  const std::vector<std::uint32_t> table = MixedTable();
  const ByteLookup lookup(table.data());
  std::vector<std::uint8_t> index(300);
  // The cast wraps the sum to a byte; 300 entries cover the furthest read, 63 + 200 = 263.
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<std::uint8_t>(i * 37 + (i >> 3));
  constexpr std::uint32_t kGuard = 0xDEADBEEFu;
  for (const int start : {0, 1, 7, 63}) {
    for (int n = 0; n <= 200; ++n) {
      // One guard word precedes the n pixels and 65 follow, so a full 64-pixel store at the tail
      // lands inside the vector and is caught below.
      std::vector<std::uint32_t> out(static_cast<std::size_t>(n) + 2 + 64, kGuard);
      lookup.Run(index.data() + start, n, table.data(), out.data() + 1);
      ASSERT_EQ(out[0], kGuard) << n;
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(out[static_cast<std::size_t>(i) + 1], table[index[static_cast<std::size_t>(start + i)]])
            << "start " << start << ", n " << n << ", pixel " << i;
      }
      for (std::size_t i = static_cast<std::size_t>(n) + 1; i < out.size(); ++i) ASSERT_EQ(out[i], kGuard) << n;
    }
  }
}

TEST(ByteLookup, AgreesWithTheTableForEveryIndex) {
  const std::vector<std::uint32_t> table = MixedTable();
  std::vector<std::uint8_t> index(256);
  // Reversed order: no index equals its position, so writing table[i] would fail.
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<std::uint8_t>(255 - i);
  std::vector<std::uint32_t> viaLookup(256), viaPlain(256);
  ByteLookup(table.data()).Run(index.data(), 256, table.data(), viaLookup.data());
  LookUpBytes(index.data(), 256, table.data(), viaPlain.data());
  for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(viaLookup[i], table[index[i]]) << i;
  EXPECT_EQ(viaLookup, viaPlain);
}

}  // namespace
}  // namespace vobix
