/*
 * Pins the colour tables DefaultPalette hands out: grey ramps at depths 1, 2 and 4, and one
 * 256-entry table at depth 8 that depths 3 and 16 fall back to.
 */
#include "bitmap/palettes.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace vobix {
namespace {

RgbTriple rgb(std::uint32_t rrggbb) {
  // Each cast keeps only the low 8 bits, so 0xFFCCFF >> 8 = 0xFFCC gives green 0xCC.
  return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
          static_cast<std::uint8_t>(rrggbb)};
}

TEST(DefaultPalette, GreyTablesRunFromWhiteToBlack) {
  const auto p1 = DefaultPalette(1);
  ASSERT_EQ(p1.size(), 2u);
  EXPECT_EQ(p1[0], rgb(0xFFFFFF));
  EXPECT_EQ(p1[1], rgb(0x000000));

  const auto p2 = DefaultPalette(2);
  ASSERT_EQ(p2.size(), 4u);
  // The grey step is 255 / (entries - 1): 85 here, so entry 1 is 255 - 85 = 0xAA; with 16 entries
  // it is 17.
  EXPECT_EQ(p2[1], rgb(0xAAAAAA));
  EXPECT_EQ(p2[2], rgb(0x555555));
  EXPECT_EQ(p2[3], rgb(0x000000));

  const auto p4 = DefaultPalette(4);
  ASSERT_EQ(p4.size(), 16u);
  EXPECT_EQ(p4[0], rgb(0xFFFFFF));
  EXPECT_EQ(p4[1], rgb(0xEEEEEE));
  EXPECT_EQ(p4[14], rgb(0x111111));
  EXPECT_EQ(p4[15], rgb(0x000000));
}

TEST(DefaultPalette, SystemPaletteMatchesItsExamples) {
  const auto p = DefaultPalette(8);
  ASSERT_EQ(p.size(), 256u);
  // Many of these indices sit where one section meets the next: 214/215, 224/225 and 229/230.
  const std::pair<int, std::uint32_t> examples[] = {
      {0, 0xFFFFFF},   {1, 0xFFCCFF},   {5, 0xFF00FF},   {6, 0xFFFFCC},   {18, 0xCCFFFF},
      {107, 0x000099}, {108, 0xFFFF66}, {214, 0x003300}, {215, 0x111111}, {216, 0x222222},
      {217, 0x444444}, {218, 0x555555}, {219, 0x777777}, {220, 0x888888}, {221, 0xAAAAAA},
      {222, 0xBBBBBB}, {223, 0xDDDDDD}, {224, 0xEEEEEE}, {225, 0xC0C0C0}, {226, 0x800000},
      {227, 0x800080}, {228, 0x008000}, {229, 0x008080}, {230, 0x000000}, {255, 0x000000}};
  for (const auto& [index, colour] : examples) {
    SCOPED_TRACE(index);
    EXPECT_EQ(p[static_cast<std::size_t>(index)], rgb(colour));
  }
  // The cube part holds 215 different colours, none of them black.
  std::set<std::tuple<int, int, int>> cube;
  for (int i = 0; i < 215; ++i) {
    const auto& c = p[static_cast<std::size_t>(i)];
    cube.emplace(c.red, c.green, c.blue);
  }
  // The set drops duplicates, so a repeated colour would make it smaller than 215.
  EXPECT_EQ(cube.size(), 215u);
  EXPECT_EQ(cube.count({0, 0, 0}), 0u);
  for (int i = 230; i < 256; ++i) EXPECT_EQ(p[static_cast<std::size_t>(i)], rgb(0));
}

TEST(DefaultPalette, OtherDepthsGetTheSystemPalette) {
  EXPECT_EQ(DefaultPalette(3).size(), 256u);
  // Equal pointers require the same storage, not merely equal colours.
  EXPECT_EQ(DefaultPalette(16).data(), DefaultPalette(8).data());
}

}  // namespace
}  // namespace vobix
