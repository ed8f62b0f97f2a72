/*
 * Makes, checks and flushes folders, and finds an errno value that explains a failed write.
 * Questions about writing are settled by trying where possible: CanMakeFileIn really creates a
 * file, and WhyFileNotWritable uses it when the path itself gives no reason.
 */
#include "platform/folders.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"

namespace vobix {

PathKind KindOfPath(const std::string& path, int* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    *error = errno;
    return PathKind::kMissing;
  }
  *error = 0;
  if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
  return S_ISREG(st.st_mode) ? PathKind::kRegularFile : PathKind::kOther;
}

bool MakeFolder(const std::string& path, int* error) {
  // Anything already at the path counts as success, whatever its kind; KindOfPath tells a folder
  // from a file.
  if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
  *error = errno;
  return false;
}

void RemoveEmptyFolders(const std::vector<std::string>& folders) {
  // Goes backwards so that a folder listed after its parent is removed first. rmdir refuses a
  // folder that still has something in it, so contents are not lost.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) ::rmdir(it->c_str());
}

bool CanMakeFileIn(const std::string& folder, int* error) {
  std::string probe = JoinPath(folder, ".vobix-export-XXXXXX");
  // mkstemp writes the name it chose into probe, which the unlink below depends on.
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    *error = errno;
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool WritableFileAt(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

int WhyFileNotWritable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // -1 is no errno value: something is there, but it is neither a folder nor a regular file.
    if (!S_ISREG(st.st_mode)) return -1;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
  } else if (errno != ENOENT) {
    return errno;
  }
  int error = EIO;
  if (!CanMakeFileIn(FolderOfFile(path), &error)) return error;
  return EIO;
}

int WhyWriteFailed(int error, std::uint64_t size) {
  if (error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO || error == EROFS) {
    return error;
  }
  rlimit limit{};
  // With a limit of 1000 bytes, a size of 1001 gives EFBIG and a size of 1000 falls through to
  // EIO.
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur) {
    return EFBIG;
  }
  return EIO;
}

bool FailsEveryLaterWrite(int error) {
  // EFBIG is left out because it depends on the size of the one file; a smaller one may still be
  // written.
  return error == ENOSPC || error == EDQUOT || error == EROFS || error == EIO;
}

bool FlushFolderToDisk(const std::string& folder, int* error) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  const bool ok = ::syncfs(fd) == 0;
  if (!ok) *error = errno;
  ::close(fd);
  return ok;
}

}  // namespace vobix
