#include "platform/careful_save.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

namespace vobix {
namespace {

using Parts = std::span<const std::span<const std::uint8_t>>;
using Status = SaveResult::Status;

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit

SaveResult writeFailed(std::size_t part) { return {Status::kWriteFailed, part, false}; }

// The folder part of a path, with its trailing slash ("" for a bare name).
std::string FolderPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FolderOf(const std::string& path) {
  const std::string prefix = FolderPrefix(path);
  return prefix.empty() ? std::string(".") : prefix;
}

// The name a chain of symbolic links ends at: the path itself when it is no
// link, the missing name a dangling link points to. Empty when the chain
// cannot be followed (a loop, an unreadable link).
std::optional<std::string> FollowLinks(std::string path) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return std::nullopt;
    std::string target(buf.data(), static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : FolderPrefix(path) + target;
  }
  return std::nullopt;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes the parts one after another from the start of the file, all in one
// call where the system takes them whole. Returns the part a failed write
// stopped in, or nothing.
std::optional<std::size_t> WriteParts(int fd, Parts parts) {
  constexpr std::size_t kMaxVectors = 16;
  std::size_t part = 0;
  std::size_t within = 0;  // bytes of `part` already written
  off_t offset = 0;
  while (part < parts.size()) {
    if (within == parts[part].size()) {
      ++part;
      within = 0;
      continue;
    }
    iovec vectors[kMaxVectors];
    int count = 0;
    for (std::size_t i = part; i < parts.size() && count < static_cast<int>(kMaxVectors); ++i) {
      const std::size_t from = i == part ? within : 0;
      if (parts[i].size() == from) continue;
      vectors[count++] = {const_cast<std::uint8_t*>(parts[i].data() + from), parts[i].size() - from};
    }
    const ssize_t n = ::pwritev(fd, vectors, count, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return part;
    offset += n;
    for (auto left = static_cast<std::size_t>(n); left > 0;) {
      const std::size_t room = parts[part].size() - within;
      if (left < room) {
        within += left;
        left = 0;
      } else {
        left -= room;
        ++part;
        within = 0;
      }
    }
  }
  return std::nullopt;
}

// The first part that would end past the limit on file sizes, or nothing.
// Writing past it would raise SIGXFSZ, which ends the program.
std::optional<std::size_t> PastSizeLimit(Parts parts) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  std::uint64_t end = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    end += parts[i].size();
    if (end > limit.rlim_cur) return i;
  }
  return std::nullopt;
}

// Makes room for every part before any byte is written, so that a full disk
// or the file size limit is found while the old contents are still whole.
// Returns the first part that does not fit, or nothing. On a failure the file
// is cut back to `size`.
std::optional<std::size_t> Reserve(int fd, Parts parts, off_t size) {
  const std::optional<std::size_t> pastLimit = PastSizeLimit(parts);
  const off_t original = size;
  bool canAllocate = true;
  off_t end = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    end += static_cast<off_t>(parts[i].size());
    bool fits = !pastLimit || i < *pastLimit;
    if (fits && canAllocate && end > size) {
      if (::fallocate(fd, 0, size, end - size) == 0) {
        size = end;
      } else if (errno == EOPNOTSUPP || errno == ENOSYS) {
        canAllocate = false;  // the file system cannot promise space; the writes will tell
      } else {
        fits = false;
      }
    }
    if (!fits) {
      if (size != original) (void)!::ftruncate(fd, original);
      return i;
    }
  }
  return std::nullopt;
}

// Closes fd, flushing a completely written file first when asked; true when
// that went well. Data that cannot be flushed is a failed close as much as
// close() failing.
bool Finish(int fd, SaveDurability durability, bool written) {
  bool ok = !written || durability != SaveDurability::kFlushToDisk || ::fsync(fd) == 0;
  if (::close(fd) != 0 && errno != EINTR) ok = false;
  return ok;
}

void FlushFolder(const std::string& path) {
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  (void)::fsync(dir);
  ::close(dir);
}

// Creates a new file named `prefix`, eight random letters and `suffix`,
// opened with `flags`, with `mode` less the umask. Returns its descriptor,
// or -1.
int CreateUnique(const std::string& prefix, const char* suffix, int flags, mode_t mode,
                 std::string* made) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint8_t random[8];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    std::string name = prefix;
    for (std::uint8_t r : random) name += kAlphabet[r % (sizeof kAlphabet - 1)];
    name += suffix;
    int fd;
    do {
      fd = ::open(name.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      *made = std::move(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Creates a new file with a unique name beside `path`, with the usual
// permissions (0666 less the umask). Returns its descriptor, or -1.
int CreateTempBeside(const std::string& path, std::string* tempPath) {
  const std::string dir = FolderPrefix(path);
  const std::string base = path.substr(dir.size());
  if (base.empty()) return -1;
  return CreateUnique(dir + "." + base + ".", ".tmp", O_WRONLY, 0666, tempPath);
}

// Writes all `size` bytes at `data` into fd at `offset`; false when a write
// fails.
bool WriteAllAt(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// Copies the first `size` bytes of `from` to the start of `to`.
bool CopyBytes(int from, int to, off_t size) {
  std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
  for (off_t at = 0; at < size;) {
    const auto want = static_cast<std::size_t>(std::min<off_t>(size - at, static_cast<off_t>(buffer.size())));
    const ssize_t n = ::pread(from, buffer.data(), want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !WriteAllAt(to, buffer.data(), static_cast<std::size_t>(n), at)) return false;
    at += n;
  }
  return true;
}

// The user's temporary folder: $TMPDIR when it is a full path, else /tmp.
std::string TempFolder() {
  const char* named = std::getenv("TMPDIR");
  std::string folder = named != nullptr && named[0] == '/' ? named : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder == "/" ? std::string() : folder;
}

// A copy of a file's old bytes in the user's temporary folder, made before
// the file is rewritten in place and kept until the new bytes are written
// and flushed, so that a failed write can put them back. A copy that could
// not be put back stays where it is, for the user.
class OldBytes {
 public:
  OldBytes() = default;
  OldBytes(const OldBytes&) = delete;
  OldBytes& operator=(const OldBytes&) = delete;
  ~OldBytes() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty() && !keep_) ::unlink(path_.c_str());
  }

  // Copies the bytes of the file `name`, which must be the file `st`
  // describes, and flushes the copy; false when that cannot be done.
  bool SetAside(const std::string& name, const struct stat& st) {
    const int in = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat opened {};
    const bool same = ::fstat(in, &opened) == 0 && SameFile(opened, st);
    const std::string base = name.substr(FolderPrefix(name).size());
    fd_ = same ? CreateUnique(TempFolder() + "/" + base + ".old-", "", O_RDWR, 0600, &path_) : -1;
    size_ = st.st_size;
    const bool copied = fd_ >= 0 && CopyBytes(in, fd_, size_) && ::fsync(fd_) == 0;
    ::close(in);
    return copied;
  }
  // Writes the old bytes back over fd, cuts it to their length and flushes
  // it; true when all of that went well (the copy then goes).
  bool PutBack(int fd) {
    keep_ = !(CopyBytes(fd_, fd, size_) && ::ftruncate(fd, size_) == 0 && ::fsync(fd) == 0);
    return !keep_;
  }

 private:
  int fd_ = -1;
  std::string path_;
  off_t size_ = 0;
  bool keep_ = false;
};

// Writes the parts over the open file fd, whose old length is `oldSize`
// and in which room for them was made: the old bytes are overwritten, and
// only then is the file cut to its new length.
SaveResult OverwriteParts(int fd, Parts parts, off_t oldSize) {
  off_t size = 0;
  for (const auto& part : parts) size += static_cast<off_t>(part.size());
  if (const auto failed = WriteParts(fd, parts)) return writeFailed(*failed);
  // The old file's tail goes only now that the new bytes are all in place.
  if (oldSize > size && ::ftruncate(fd, size) != 0) return {Status::kCloseFailed};
  return {};
}

// Rewrites the open file fd in place. `created` says the save made it, so a
// failure removes it again (under the name `name`). Room for the new bytes
// is made first; then the old bytes of a file that was there are copied
// aside, and put back when the new ones cannot all be written and flushed.
// Without a copy nothing is written.
SaveResult WriteInPlace(int fd, Parts parts, SaveDurability durability, bool created,
                        const std::string& name) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return {Status::kCannotCreate};
  }
  OldBytes old;
  const bool hasOldBytes = !created && st.st_size > 0;
  SaveResult result;
  if (const auto part = Reserve(fd, parts, st.st_size)) {
    result = writeFailed(*part);
  } else if (hasOldBytes && !old.SetAside(name, st)) {
    (void)!::ftruncate(fd, st.st_size);
    ::close(fd);
    return {Status::kCannotCreate};
  } else {
    result = OverwriteParts(fd, parts, st.st_size);
    // The copy may go only once the new bytes are on the disk.
    if (hasOldBytes && result.status == Status::kSaved && ::fsync(fd) != 0) {
      result.status = Status::kCloseFailed;
    }
    if (hasOldBytes && result.status != Status::kSaved) (void)old.PutBack(fd);
  }
  const bool written = result.status == Status::kSaved;
  struct stat now {};
  const bool stillOurs = created && !written && ::fstat(fd, &now) == 0;
  if (!Finish(fd, durability, written)) {
    if (written) result.status = Status::kCloseFailed;
    if (result.status == Status::kWriteFailed) result.closeFailedToo = true;
  }
  struct stat named {};
  if (stillOurs && ::lstat(name.c_str(), &named) == 0 && SameFile(named, now)) ::unlink(name.c_str());
  return result;
}

// Writes the file that the save has just made under its name (nothing was
// there before). A save that fails takes it away again, so that no cut-off
// file is left under the name; errno stays as the failure left it.
SaveResult WriteNewFile(int fd, const std::string& path, Parts parts, SaveDurability durability) {
  SaveResult result;
  if (const auto part = PastSizeLimit(parts)) {
    result = writeFailed(*part);
  } else if (const auto failed = WriteParts(fd, parts)) {
    result = writeFailed(*failed);
  }
  const bool written = result.status == Status::kSaved;
  const int error = errno;
  struct stat made {};
  const bool known = ::fstat(fd, &made) == 0;
  if (!Finish(fd, durability, written)) {
    if (written) result.status = Status::kCloseFailed;
    else result.closeFailedToo = true;
  }
  struct stat named {};
  if (result.status != Status::kSaved && known && ::lstat(path.c_str(), &named) == 0 &&
      SameFile(named, made)) {
    ::unlink(path.c_str());
  }
  errno = error;
  return result;
}

enum class TempOutcome { kDone, kFallBack };

// Writes a new file beside `target` and renames it over `target`. With `old`
// (the file it replaces) the new file takes its owner group and permissions,
// and kFallBack says the rename route is closed and nothing was changed.
TempOutcome WriteThroughTemp(const std::string& target, Parts parts, SaveDurability durability,
                             const struct stat* old, SaveResult* result) {
  std::string tempPath;
  const int fd = CreateTempBeside(target, &tempPath);
  if (fd < 0) {
    if (old != nullptr) return TempOutcome::kFallBack;
    *result = {Status::kCannotCreate};
    return TempOutcome::kDone;
  }
  if (old != nullptr) {
    struct stat fresh {};
    const bool groupKept = ::fstat(fd, &fresh) == 0 &&
                           (fresh.st_gid == old->st_gid || ::fchown(fd, static_cast<uid_t>(-1), old->st_gid) == 0);
    if (!groupKept || ::fchmod(fd, old->st_mode & 07777) != 0) {
      ::close(fd);
      ::unlink(tempPath.c_str());
      return TempOutcome::kFallBack;
    }
  }
  // The old file, if any, stays whole until the rename: the temporary file
  // needs no room made ahead; a write that fails takes it away again.
  *result = {};
  if (const auto part = PastSizeLimit(parts)) {
    *result = writeFailed(*part);
  } else if (const auto failed = WriteParts(fd, parts)) {
    *result = writeFailed(*failed);
  }
  const bool written = result->status == Status::kSaved;
  if (!Finish(fd, durability, written)) {
    if (written) result->status = Status::kCloseFailed;
    else result->closeFailedToo = true;
  }
  if (result->status == Status::kSaved) {
    if (::rename(tempPath.c_str(), target.c_str()) == 0) {
      if (durability == SaveDurability::kFlushToDisk) FlushFolder(target);
      return TempOutcome::kDone;
    }
    ::unlink(tempPath.c_str());
    if (old != nullptr) return TempOutcome::kFallBack;
    *result = {Status::kCannotCreate};
    return TempOutcome::kDone;
  }
  ::unlink(tempPath.c_str());
  return TempOutcome::kDone;
}

// Whether replacing the file by a rename keeps what makes it that file: its
// one name, its owner, a folder that lets us put a new file there, and no
// access control list the new file would not carry.
bool RenameKeepsIdentity(int fd, const struct stat& st, const std::string& target) {
  if (st.st_nlink != 1 || st.st_uid != ::geteuid()) return false;
  if (::faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  if (::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > 0) return false;
  struct stat named {};
  return ::stat(target.c_str(), &named) == 0 && SameFile(named, st);
}

}  // namespace

namespace {

SaveResult SaveCarefully(const std::string& path, Parts parts, SaveDurability durability) {
  SaveResult result;
  if (path.empty() || path.back() == '/') return {Status::kCannotCreate};
  if (durability == SaveDurability::kNoFlush) {
    // A free name has no old contents to protect, and unflushed, a
    // temporary file and a rename would promise nothing across a system
    // crash either: the name is made (never through a link) and written at
    // once, which costs no more than writing the file plainly. Anything
    // already there, a link included, takes the careful route below.
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return WriteNewFile(fd, path, parts, durability);
    if (errno != EEXIST) return {Status::kCannotCreate};
  }
  struct stat linkSt {};
  if (::lstat(path.c_str(), &linkSt) != 0) {
    if (errno != ENOENT) return {Status::kCannotCreate};
    WriteThroughTemp(path, parts, durability, nullptr, &result);
    return result;
  }
  const std::optional<std::string> target = FollowLinks(path);
  if (!target) return {Status::kCannotCreate};

  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || !S_ISLNK(linkSt.st_mode)) return {Status::kCannotCreate};
    // A dangling link: the file it names is made through it, as opening the
    // link for writing does, so the rules for following links apply.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return {Status::kCannotCreate};
    return WriteInPlace(fd, parts, durability, true, *target);
  }
  // Only a regular file is replaced; a FIFO or a device is not opened at all.
  if (!S_ISREG(st.st_mode)) return {Status::kCannotCreate};
  // Opening the file for writing is the one true test that we may write it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {Status::kCannotCreate};
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return {Status::kCannotCreate};
  }
  if (RenameKeepsIdentity(fd, opened, *target) &&
      WriteThroughTemp(*target, parts, durability, &opened, &result) == TempOutcome::kDone) {
    ::close(fd);
    return result;
  }
  return WriteInPlace(fd, parts, durability, false, *target);
}

}  // namespace

SaveResult SaveFileCarefully(const std::string& path, Parts parts, SaveDurability durability) {
  errno = 0;
  SaveResult result = SaveCarefully(path, parts, durability);
  if (result.status == Status::kCannotCreate) {
    // What stopped the making of the file is the last call that failed; a
    // folder at the path is refused without one.
    result.error = errno;
    struct stat st {};
    if (result.error == 0 && !path.empty() &&
        (path.back() == '/' || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))) {
      result.error = EISDIR;
    }
  }
  return result;
}

}  // namespace vobix
