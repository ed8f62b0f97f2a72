/*
 * Prepares the folder for a batch of files and puts failures into errno terms. MakeFolders climbs
 * to the nearest folder that exists and builds down from there; its list is what RemoveFolders
 * takes back. WhyNotWritable looks at the path itself first and falls back on the FolderWritable
 * probe. No state is kept between calls.
 */
#include "platform/export_folder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vobix {

bool MakeFolders(const std::string& folder, std::vector<std::string>* created, int* error) {
  std::vector<std::string> missing;
  std::string path = folder;
  while (!path.empty()) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        *error = ENOTDIR;
        return false;
      }
      break;
    }
    if (errno != ENOENT) {
      *error = errno;
      return false;
    }
    // With only /a present, /a/b/c gives the list /a/b/c, /a/b; the second loop runs it backwards
    // so that a parent is made before its child.
    missing.push_back(path);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) break;
    path.resize(slash == 0 ? 1 : slash);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) {
      *error = errno;
      return false;
    }
    created->push_back(*it);
  }
  return true;
}

void RemoveFolders(const std::vector<std::string>& created) {
  for (auto it = created.rbegin(); it != created.rend(); ++it) ::rmdir(it->c_str());
}

bool WritableFileAt(const std::string& path) {
  struct stat st {};
  // AT_EACCESS tests with the effective user and group, the ones an open is judged by.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool FolderWritable(const std::string& folder, int* error) {
  // mkstemp replaces the X's in this string, which then holds the name to unlink.
  std::string probe = folder + "/.vobix-export-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    *error = errno;
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

int WhyNotWritable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return -1;
    // Without O_TRUNC the file's bytes stay as they are.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
  } else if (errno != ENOENT) {
    return errno;
  }
  const std::size_t slash = path.rfind('/');
  int error = EIO;
  // For /x the folder is the empty string, which the probe's own slash turns into the root.
  if (!FolderWritable(slash == std::string::npos ? "." : path.substr(0, slash), &error)) return error;
  return EIO;
}

int WhyNotWritten(int error, std::size_t size) {
  if (error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO || error == EROFS) {
    return error;
  }
  rlimit limit{};
  // With a limit of 1000 bytes, a size of 1001 gives EFBIG and 1000 falls through to EIO.
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur) {
    return EFBIG;
  }
  return EIO;
}

bool SyncFolder(const std::string& folder, int* error) {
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
