/*
 * Orders file times by their joined 64-bit counts and converts Unix times to them.
 */
#include "platform/file_time.h"

namespace vobix {

int CompareFileTime(const FILETIME& a, const FILETIME& b) {
  const std::uint64_t x = a.ToU64();
  const std::uint64_t y = b.ToU64();
  return x < y ? -1 : (x > y ? 1 : 0);
}

FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  // 1 second and 250 ns add 10000002 ticks to the epoch.
  const std::int64_t ticks = seconds * 10000000 + nanoseconds / 100 + kUnixEpochInFileTime;
  return FILETIME::FromU64(ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks));
}

}  // namespace vobix
