#pragma once

#include <cstdint>
#include <span>

namespace vobix {

// The record id at the start of envelope field 1: white space as C's isspace
// knows it in the "C" locale, an optional sign, then decimal digits up to the
// first other byte or the end of the field (no terminating zero needed).
// Saturates at the bounds of a signed 32-bit number; no digits give 0.
[[nodiscard]] std::int32_t ParseRecordId(std::span<const std::uint8_t> field);

}  // namespace vobix
