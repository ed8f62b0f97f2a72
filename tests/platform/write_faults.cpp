// The C library's pwrite, pwritev and fsync, with faults injected for one
// file. This file includes no header that declares them, so that their
// definitions here are the ones the program links, and calls on to the next
// definition (the C library's, or a sanitizer's) through dlsym.

#include "tests/platform/write_faults.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>

struct iovec;

namespace vobix::testing {
namespace {

std::mutex g_mutex;
WriteFaults g_faults;
bool g_active = false;

bool IsTarget(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == g_faults.device &&
         static_cast<std::uint64_t>(st.st_ino) == g_faults.inode;
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

// How much of a write of `size` bytes to fd may go through: `size` for a
// file without faults, less for one close to its mark, -1 for a write that
// fails.
long Allowed(int fd, unsigned long size) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_active || size == 0 || !IsTarget(fd)) return static_cast<long>(size);
  if (g_faults.bytesBeforeFailing > 0) {
    const long allowed = g_faults.bytesBeforeFailing < static_cast<long>(size)
                             ? static_cast<long>(g_faults.bytesBeforeFailing)
                             : static_cast<long>(size);
    g_faults.bytesBeforeFailing -= allowed;
    return allowed;
  }
  if (g_faults.failingWrites == 0) return static_cast<long>(size);
  if (g_faults.failingWrites > 0) --g_faults.failingWrites;
  return -1;
}

// Whether writes to fd may meet a fault.
bool Faulty(int fd) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  return g_active && IsTarget(fd);
}

bool FlushFails(int fd) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_active || g_faults.failingFlushes == 0 || !IsTarget(fd)) return false;
  if (g_faults.failingFlushes > 0) --g_faults.failingFlushes;
  return true;
}

}  // namespace

void InjectWriteFaults(const WriteFaults& faults) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_faults = faults;
  g_active = true;
}

void ClearWriteFaults() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_active = false;
}

}  // namespace vobix::testing

extern "C" {

long pwrite(int fd, const void* data, unsigned long size, long offset);
long pwritev(int fd, const iovec* vectors, int count, long offset);
long pwrite64(int fd, const void* data, unsigned long size, long offset);
long pwritev64(int fd, const iovec* vectors, int count, long offset);
int fsync(int fd);

long pwrite(int fd, const void* data, unsigned long size, long offset) {
  using Fn = long (*)(int, const void*, unsigned long, long);
  static const Fn next = vobix::testing::Next<Fn>("pwrite");
  const long allowed = vobix::testing::Allowed(fd, size);
  if (allowed < 0) {
    errno = EIO;
    return -1;
  }
  return next(fd, data, static_cast<unsigned long>(allowed), offset);
}

long pwritev(int fd, const iovec* vectors, int count, long offset) {
  using Fn = long (*)(int, const iovec*, int, long);
  static const Fn next = vobix::testing::Next<Fn>("pwritev");
  if (!vobix::testing::Faulty(fd)) return next(fd, vectors, count, offset);
  // Vector by vector through pwrite above, so that the mark falls where it
  // falls: a short write, which the caller must carry on from.
  struct Vec {
    const void* base;
    unsigned long length;
  };
  const auto* vec = reinterpret_cast<const Vec*>(vectors);
  long total = 0;
  for (int i = 0; i < count; ++i) {
    const long n = pwrite(fd, vec[i].base, vec[i].length, offset + total);
    if (n < 0) return total > 0 ? total : -1;
    total += n;
    if (static_cast<unsigned long>(n) < vec[i].length) break;
  }
  return total;
}

long pwrite64(int fd, const void* data, unsigned long size, long offset) {
  return pwrite(fd, data, size, offset);
}

long pwritev64(int fd, const iovec* vectors, int count, long offset) {
  return pwritev(fd, vectors, count, offset);
}

int fsync(int fd) {
  using Fn = int (*)(int);
  static const Fn next = vobix::testing::Next<Fn>("fsync");
  if (vobix::testing::FlushFails(fd)) {
    errno = EIO;
    return -1;
  }
  return next(fd);
}

}  // extern "C"
