#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vobix {

struct RgbTriple {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend bool operator==(const RgbTriple&, const RgbTriple&) = default;
};

// The handheld's default palette for a depth: 1, 2 and 4 give their grey
// tables, any other depth the 256-entry system palette.
[[nodiscard]] std::span<const RgbTriple> DefaultPalette(int depth);

}  // namespace vobix
