#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vobix {
namespace {

int OpenForReading(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

FILETIME LastWriteOf(const struct stat& st) {
  return FileTimeFromUnix(static_cast<std::int64_t>(st.st_mtim.tv_sec),
                          static_cast<std::int64_t>(st.st_mtim.tv_nsec));
}

FileProbe ProbeOf(const struct stat& st, FileKind regularKind) {
  FileProbe probe;
  probe.device = static_cast<std::uint64_t>(st.st_dev);
  probe.inode = static_cast<std::uint64_t>(st.st_ino);
  if (S_ISREG(st.st_mode)) {
    probe.kind = regularKind;
    probe.lastWrite = LastWriteOf(st);
    probe.size = static_cast<std::uint64_t>(st.st_size);
  } else {
    // A FIFO's or a device's time moves with every write to it; only its
    // identity tells a change.
    probe.kind = FileKind::kNotRegular;
  }
  return probe;
}

}  // namespace

// No open here is refused because another process holds the file: there is
// nothing to wait for, and busyWaitMs is not used.
ReadOnlyFile ReadOnlyFile::Open(const std::string& path, int* error, int /*busyWaitMs*/) {
  ReadOnlyFile file;
  int why = 0;
  const int fd = OpenForReading(path);
  struct stat st {};
  if (fd < 0) {
    why = errno;
  } else if (::fstat(fd, &st) != 0) {
    why = errno;
    ::close(fd);
  } else if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? EISDIR : 0;
    ::close(fd);
  } else {
    file.handle_ = fd;
    file.size_ = static_cast<std::uint64_t>(st.st_size);
    file.lastWrite_ = LastWriteOf(st);
    file.identity_ = FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                                  static_cast<std::uint64_t>(st.st_ino)};
    return file;
  }
  if (error != nullptr) *error = why;
  errno = why;
  return file;
}

std::ptrdiff_t ReadOnlyFile::Read(std::uint8_t* into, std::size_t size) {
  if (!IsOpen()) {
    errno = EBADF;
    return -1;
  }
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), into, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

FileView ReadOnlyFile::MapWhole() const { return {}; }

// Nothing is ever mapped here (MapWhole above).
void FileView::Unmap() {
  data_ = nullptr;
  size_ = 0;
}

void ReadOnlyFile::Close() {
  if (!IsOpen()) return;
  ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

FileProbe ProbeFile(const std::string& path) {
  struct stat st {};
  const int fd = OpenForReading(path);
  if (fd >= 0) {
    const bool statted = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (statted) return ProbeOf(st, FileKind::kRegular);
  }
  if (::stat(path.c_str(), &st) != 0) return FileProbe{};
  return ProbeOf(st, FileKind::kUnreadable);
}

}  // namespace vobix
