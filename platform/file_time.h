#pragma once

#include <cstdint>
#include <string>

namespace vobix {

// A file time as the handheld's desktop software keeps it: a 64-bit count of
// 100-nanosecond intervals since 1 January 1601 UTC, low half first.
struct FILETIME {
  std::uint32_t dwLowDateTime = 0;
  std::uint32_t dwHighDateTime = 0;

  [[nodiscard]] std::uint64_t ToU64() const {
    return (std::uint64_t{dwHighDateTime} << 32) | dwLowDateTime;
  }
  static FILETIME FromU64(std::uint64_t v) {
    return FILETIME{static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
  }
  friend bool operator==(const FILETIME&, const FILETIME&) = default;
};

// -1 when a is earlier than b, 0 when equal, 1 when later.
int CompareFileTime(const FILETIME& a, const FILETIME& b);

// 100 ns intervals between 1601-01-01 and 1970-01-01.
inline constexpr std::int64_t kUnixEpochInFileTime = 116444736000000000;

// A time given as seconds and nanoseconds since 1970, as a FILETIME at the
// full 100 ns precision. Times before 1601 clamp to 0.
FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds);

}  // namespace vobix
