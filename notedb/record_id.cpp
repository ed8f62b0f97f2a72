/*
 * Parses a decimal number from raw bytes in one forward pass, building the magnitude in 64 bits
 * and applying the sign last.
 */
#include "notedb/record_id.h"

#include <algorithm>
#include <limits>

namespace vobix {
namespace {

bool IsCSpace(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::int32_t ParseRecordId(std::span<const std::uint8_t> field) {
  std::size_t i = 0;
  while (i < field.size() && IsCSpace(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  // Accumulate the magnitude, stopping once it is past every int32 bound.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    // Clamping at every digit keeps the next product near 21474836480, so no digit count can
    // overflow 64 bits.
    magnitude = std::min(magnitude * 10 + (field[i] - '0'), kLimit);
  }
  // The clamp 2147483648 negates to exactly the int32 minimum; the positive side must give up one.
  if (negative) return static_cast<std::int32_t>(-magnitude);
  return static_cast<std::int32_t>(std::min(magnitude, kLimit - 1));
}

}  // namespace vobix
