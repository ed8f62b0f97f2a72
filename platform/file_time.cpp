#include "platform/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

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

bool GetFileTimeOfDescriptor(int fd, FILETIME* lastWrite) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  *lastWrite = FileTimeFromTimespec(st.st_mtim);
  return true;
}

bool GetFileLastWriteTime(const std::string& path, FILETIME* lastWrite) {
  int fd;
  do {
    // O_NONBLOCK: a FIFO in the note file's place must not stall the idle
    // handler waiting for a writer.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  // A directory opens for reading here but is no note file (nor would the
  // desktop's own file API open one as a file).
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  if (!ok) return false;
  *lastWrite = FileTimeFromTimespec(st.st_mtim);
  return true;
}

}  // namespace vobix
