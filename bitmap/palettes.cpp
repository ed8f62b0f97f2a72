/*
 * Builds the default colour tables at compile time and picks one by bit depth. Each table starts
 * with white at index 0 and ends with black. The spans handed out view static storage, so callers
 * may keep them without owning anything.
 */
#include "bitmap/palettes.h"

namespace vobix {
namespace {

constexpr std::array<RgbTriple, 2> kPalette1 = {{{0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}}};

constexpr std::array<RgbTriple, 4> kPalette2 = {
    {{0xFF, 0xFF, 0xFF}, {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0x00, 0x00, 0x00}}};

constexpr std::array<RgbTriple, 16> MakeGreys16() {
  std::array<RgbTriple, 16> p{};
  for (int i = 0; i < 16; ++i) {
    // Steps of 17 reach exactly 0 at i = 15, so the cast never truncates.
    const auto v = static_cast<std::uint8_t>(255 - 17 * i);
    p[static_cast<std::size_t>(i)] = {v, v, v};
  }
  return p;
}

// The handheld's 8-bit system palette: a 6x6x6 colour cube without black,
// ten extra greys, five named colours, then black to the end.
constexpr std::array<RgbTriple, 256> MakeSystem256() {
  constexpr std::uint8_t kLevels[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
  std::array<RgbTriple, 256> p{};
  // Stops at 215 because index 215 would give levels 5, 5, 5, which is black.
  for (int i = 0; i < 215; ++i) {
    const int h = i / 108;
    const int r = (i % 108) / 18;
    const int b = (i % 18) / 6;
    const int g = i % 6;
    // Green changes fastest, then blue within its half, then red; h picks the bright or dark half
    // of blue. Index 108 has h = 1 and the rest 0, giving FF, FF, 66.
    p[static_cast<std::size_t>(i)] = {kLevels[r], kLevels[g], kLevels[3 * h + b]};
  }
  // The multiples of 0x33 are left out, as the cube already holds those greys.
  constexpr std::uint8_t kGreys[10] = {0x11, 0x22, 0x44, 0x55, 0x77, 0x88, 0xAA, 0xBB, 0xDD, 0xEE};
  for (int i = 0; i < 10; ++i) {
    const std::uint8_t v = kGreys[i];
    p[static_cast<std::size_t>(215 + i)] = {v, v, v};
  }
  p[225] = {0xC0, 0xC0, 0xC0};
  p[226] = {0x80, 0x00, 0x00};
  p[227] = {0x80, 0x00, 0x80};
  p[228] = {0x00, 0x80, 0x00};
  p[229] = {0x00, 0x80, 0x80};
  for (std::size_t i = 230; i < 256; ++i) p[i] = {0, 0, 0};
  return p;
}

constexpr std::array<RgbTriple, 16> kPalette4 = MakeGreys16();
constexpr std::array<RgbTriple, 256> kPalette8 = MakeSystem256();

}  // namespace

std::span<const RgbTriple> DefaultPalette(int depth) {
  switch (depth) {
    case 1: return kPalette1;
    case 2: return kPalette2;
    case 4: return kPalette4;
    default: return kPalette8;
  }
}

}  // namespace vobix
