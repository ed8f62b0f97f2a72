/*
 * Answers questions about paths and folders by asking Win32, with failures told as errno values.
 * KindOfPath sorts a path by its attributes; WritableFileAt and WhyFileNotWritable start from
 * that, then open the file for writing, so the system's own answer decides. Where that gives no
 * reason, WhyFileNotWritable has CanMakeFileIn try a short-lived file in the folder. No state is
 * kept between calls.
 */
#include "platform/folders.h"

#include <cerrno>
#include <string>

#include "platform/paths.h"
#include "platform/win32/text.h"

namespace vobix {

PathKind KindOfPath(const std::string& path, int* error) {
  const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES
                                        : ::GetFileAttributesW(win32::Widen(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so it must be ruled out before the flag tests
  // below, or a missing path would pass for a folder.
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *error = path.empty() ? ENOENT : win32::TakeLastError();
    return PathKind::kMissing;
  }
  *error = 0;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::kFolder;
  return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? PathKind::kOther : PathKind::kRegularFile;
}

bool MakeFolder(const std::string& path, int* error) {
  if (::CreateDirectoryW(win32::Widen(path).c_str(), nullptr) != 0) return true;
  if (::GetLastError() == ERROR_ALREADY_EXISTS) return true;
  *error = win32::TakeLastError();
  return false;
}

// Goes from the back, so that in a list with parents before children each child goes first;
// RemoveDirectoryW refuses a folder that still holds something, and that failure is passed over.
void RemoveEmptyFolders(const std::vector<std::string>& folders) {
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    ::RemoveDirectoryW(win32::Widen(*it).c_str());
  }
}

bool CanMakeFileIn(const std::string& folder, int* error) {
  // A name of its own (the process and a count), made new and gone again
  // when its handle closes.
  const std::string name = ".vobix-export-" + std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(::GetTickCount64());
  const HANDLE h = ::CreateFileW(win32::Widen(JoinPath(folder, name)).c_str(), GENERIC_WRITE, 0,
                                 nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *error = win32::TakeLastError();
    return false;
  }
  ::CloseHandle(h);
  return true;
}

bool WritableFileAt(const std::string& path) {
  int error = 0;
  if (KindOfPath(path, &error) != PathKind::kRegularFile) return false;
  // OPEN_EXISTING neither creates nor truncates, so this trial leaves the contents alone.
  const HANDLE h = ::CreateFileW(win32::Widen(path).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

int WhyFileNotWritable(const std::string& path) {
  int error = 0;
  const PathKind kind = KindOfPath(path, &error);
  if (kind == PathKind::kFolder) return EISDIR;
  if (kind == PathKind::kOther) return -1;
  if (kind == PathKind::kRegularFile) {
    const HANDLE h = ::CreateFileW(win32::Widen(path).c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return win32::TakeLastError();
    ::CloseHandle(h);
  } else if (error != ENOENT) {
    return error;
  }
  // Reached when the file is missing or opens for writing after all: the folder is tried next, and
  // EIO stands when that works too.
  int why = EIO;
  if (!CanMakeFileIn(FolderOfFile(path), &why)) return why;
  return EIO;
}

int WhyWriteFailed(int error, std::uint64_t) {
  if (error == ENOSPC || error == EFBIG || error == EIO || error == EROFS) return error;
  return EIO;
}

// EFBIG is left out: it concerns one file's size, and a smaller file may still be written.
bool FailsEveryLaterWrite(int error) { return error == ENOSPC || error == EROFS || error == EIO; }

bool FlushFolderToDisk(const std::string&, int*) {
  // Windows flushes files, not folders, and a folder cannot even be opened
  // for it without rights an export does not have: the files are left to the
  // system, as every program's are.
  return true;
}

}  // namespace vobix
