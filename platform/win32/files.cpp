#include "platform/files.h"

#include <algorithm>
#include <cerrno>

#include "platform/win32/text.h"

namespace vobix {
namespace {

// The note file's open: reading only, no sharing (a sync that tries to write
// it meanwhile is refused, and so is this open while a sync writes it),
// existing file only.
HANDLE OpenForReading(const std::string& path) {
  if (path.empty()) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(win32::Widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Another process holds the file open without sharing (a sync writing it):
// busy, not gone and not forbidden.
bool IsHeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Why an open failed: a folder is EISDIR (Windows says only "access denied"),
// a file held by another EBUSY.
int WhyNotOpened(const std::string& path) {
  const DWORD error = ::GetLastError();
  if (IsHeldByAnother(error)) return EBUSY;
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ::GetFileAttributesW(win32::Widen(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return EISDIR;
    }
  }
  return win32::ErrnoFromWin32(error);
}

// What an open handle is: a file on a disk (a console, a pipe or a device
// such as NUL is no regular file), with its times, size and identity.
bool DescribeOpenFile(HANDLE h, BY_HANDLE_FILE_INFORMATION* info) {
  if (::GetFileType(h) != FILE_TYPE_DISK) return false;
  if (::GetFileInformationByHandle(h, info) == 0) return false;
  return (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

// Opens for reading; a file held by another is tried again every 50 ms until
// waitMs have gone by.
HANDLE OpenForReadingWhenFree(const std::string& path, int waitMs) {
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    const HANDLE h = OpenForReading(path);
    if (h != INVALID_HANDLE_VALUE || !IsHeldByAnother(::GetLastError())) return h;
    const ULONGLONG waited = ::GetTickCount64() - start;
    if (waitMs <= 0 || waited >= static_cast<ULONGLONG>(waitMs)) return h;
    const DWORD error = ::GetLastError();
    ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(50, static_cast<ULONGLONG>(waitMs) - waited)));
    ::SetLastError(error);
  }
}

// A look that never takes the file's data: attributes only, everything
// shared. Such an open conflicts with no other, so a sync that opens the
// file to write it (without sharing) is never refused because of it, and it
// succeeds while a sync holds the file. Folders open too (backup semantics).
HANDLE OpenForLooking(const std::string& path) {
  if (path.empty()) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(win32::Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

ReadOnlyFile ReadOnlyFile::Open(const std::string& path, int* error, int busyWaitMs) {
  ReadOnlyFile file;
  win32::Handle h(OpenForReadingWhenFree(path, busyWaitMs));
  int why = 0;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h.valid()) {
    why = WhyNotOpened(path);
  } else if (DescribeOpenFile(h.get(), &info)) {
    file.size_ = SizeOf(info);
    file.lastWrite_ = FILETIME::FromU64(win32::FileTimeTicks(info.ftLastWriteTime));
    file.identity_ = FileIdentity{info.dwVolumeSerialNumber,
                                  (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    file.handle_ = reinterpret_cast<std::intptr_t>(h.get());
    // The object holds the handle from here on.
    static_cast<void>(h.Release());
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
  // One ReadFile takes at most 4 GiB less a little; a larger request is
  // served in parts by the caller's loop.
  const DWORD ask = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  DWORD got = 0;
  if (::ReadFile(reinterpret_cast<HANDLE>(handle_), into, ask, &got, nullptr) == 0) {
    win32::TakeLastError();
    return -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

FileView ReadOnlyFile::MapWhole() const {
  FileView view;
  if (!IsOpen() || size_ == 0 || size_ > SIZE_MAX) return view;
  // The view keeps the mapping, and with it the file, until it is unmapped;
  // the mapping's own handle is not needed. The file's sharing rule lasts
  // only while a handle to it is open: the view holds one of its own, so
  // that no writer gets in and nobody deletes the file under the view.
  HANDLE own = nullptr;
  if (::DuplicateHandle(::GetCurrentProcess(), reinterpret_cast<HANDLE>(handle_),
                        ::GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
    return view;
  }
  win32::Handle file(own);
  const win32::Handle mapping(::CreateFileMappingW(reinterpret_cast<HANDLE>(handle_), nullptr,
                                                   PAGE_READONLY, 0, 0, nullptr));
  if (!mapping.valid()) return view;
  const void* data = ::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
  if (data == nullptr) return view;
  view.data_ = static_cast<const std::uint8_t*>(data);
  view.size_ = static_cast<std::size_t>(size_);
  view.file_ = reinterpret_cast<std::intptr_t>(file.Release());
  return view;
}

void FileView::Unmap() {
  if (data_ != nullptr) ::UnmapViewOfFile(data_);
  if (file_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(file_));
  data_ = nullptr;
  size_ = 0;
  file_ = -1;
}

void ReadOnlyFile::Close() {
  if (!IsOpen()) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kClosed;
}

FileProbe ProbeFile(const std::string& path) {
  FileProbe probe;
  {
    win32::Handle h(OpenForLooking(path));
    BY_HANDLE_FILE_INFORMATION info{};
    if (h.valid()) {
      if (DescribeOpenFile(h.get(), &info)) {
        probe.kind = FileKind::kRegular;
        probe.lastWrite = FILETIME::FromU64(win32::FileTimeTicks(info.ftLastWriteTime));
        probe.size = SizeOf(info);
        probe.device = info.dwVolumeSerialNumber;
        probe.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
      } else {
        probe.kind = FileKind::kNotRegular;
      }
      return probe;
    }
  }
  // Not ours to look at through a handle: its times and size by name.
  const DWORD error = ::GetLastError();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (path.empty() ||
      ::GetFileAttributesExW(win32::Widen(path).c_str(), GetFileExInfoStandard, &data) == 0) {
    return probe;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    probe.kind = FileKind::kNotRegular;
    return probe;
  }
  // Held by another in a way that even a look is refused: still a regular
  // file that is there (its identity unknown), to be loaded once it is free.
  probe.kind = IsHeldByAnother(error) ? FileKind::kRegular : FileKind::kUnreadable;
  probe.lastWrite = FILETIME::FromU64(win32::FileTimeTicks(data.ftLastWriteTime));
  probe.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  return probe;
}

}  // namespace vobix
