#include "platform/file_time.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "platform/posix_file.h"

namespace vobix {
namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDelta = 116444736000000000;

}  // namespace

int CompareFileTime(const FILETIME& a, const FILETIME& b) {
  const std::uint64_t x = a.ToU64();
  const std::uint64_t y = b.ToU64();
  return x < y ? -1 : (x > y ? 1 : 0);
}

FILETIME FileTimeFromTimespec(const struct timespec& ts) {
  const std::int64_t ticks = static_cast<std::int64_t>(ts.tv_sec) * 10000000 +
                             static_cast<std::int64_t>(ts.tv_nsec) / 100 + kEpochDelta;
  return FILETIME::FromU64(ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks));
}

bool GetFileLastWriteTime(const std::string& path, FILETIME* lastWrite) {
  // The note file's rule: only a regular file that opens counts (a FIFO or a
  // device in its place has a time, but no load would ever open it).
  struct stat st {};
  const int fd = OpenRegularFileForReading(path, &st);
  if (fd < 0) return false;
  ::close(fd);
  *lastWrite = FileTimeFromTimespec(st.st_mtim);
  return true;
}

}  // namespace vobix
