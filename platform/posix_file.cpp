/*
 * Opens, probes and reads files through a descriptor, so that kind, size and time describe the
 * very object that was opened and not whatever the path names a moment later. IsRegularFile and
 * ReadRegularFile rest on the fstat check in OpenRegularFileForReading, whose caller must close
 * the descriptor it gets.
 */
#include "platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vobix {
namespace {

int OpenForReading(const std::string& path) {
  int fd;
  do {
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

FileProbe ProbeOf(const struct stat& st, FileKind regularKind) {
  FileProbe probe;
  probe.device = static_cast<std::uint64_t>(st.st_dev);
  probe.inode = static_cast<std::uint64_t>(st.st_ino);
  if (S_ISREG(st.st_mode)) {
    probe.kind = regularKind;
    probe.lastWrite = FileTimeFromTimespec(st.st_mtim);
    probe.size = static_cast<std::uint64_t>(st.st_size);
  } else {
    // A FIFO's or a device's time moves with every write to it; only its
    // identity tells a change.
    probe.kind = FileKind::kNotRegular;
  }
  return probe;
}

}  // namespace

int OpenRegularFileForReading(const std::string& path, struct stat* st) {
  const int fd = OpenForReading(path);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0) {
    // close may overwrite errno, which tells the caller why the call failed.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (S_ISREG(st->st_mode)) return fd;
  ::close(fd);
  errno = S_ISDIR(st->st_mode) ? EISDIR : 0;
  return -1;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  const int fd = OpenRegularFileForReading(path, &st);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

FileProbe ProbeFile(const std::string& path) {
  struct stat st {};
  const int fd = OpenForReading(path);
  if (fd >= 0) {
    const bool statted = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (statted) return ProbeOf(st, FileKind::kRegular);
  }
  // stat needs no read permission on the file itself, so a file that does not open still yields
  // its time and size.
  if (::stat(path.c_str(), &st) != 0) return FileProbe{};
  return ProbeOf(st, FileKind::kUnreadable);
}

ReadFileResult ReadRegularFile(const std::string& path, std::size_t maxBytes,
                               std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  struct stat st {};
  const int fd = OpenRegularFileForReading(path, &st);
  if (fd < 0) return ReadFileResult::kCannotOpen;
  ReadFileResult result = ReadFileResult::kOk;
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    result = ReadFileResult::kTooLarge;
  } else {
    bytes->resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (true) {
      // The file may grow while it is read: read up to one block past the cap.
      if (got == bytes->size()) {
        if (bytes->size() > maxBytes) {
          result = ReadFileResult::kTooLarge;
          break;
        }
        // A full buffer does not prove the end of the file; only a read of 0 does. With maxBytes
        // and st_size both 10000 the buffer grows to 14096, and if 5 bytes were appended
        // meanwhile, got ends at 10005 and the check after the loop gives kTooLarge.
        bytes->resize(bytes->size() + 4096);
      }
      const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = ReadFileResult::kReadError;
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes->resize(got);
    if (result == ReadFileResult::kOk && got > maxBytes) result = ReadFileResult::kTooLarge;
  }
  ::close(fd);
  if (result != ReadFileResult::kOk) bytes->clear();
  return result;
}

}  // namespace vobix
