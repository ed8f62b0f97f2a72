#include "platform/careful_save.h"

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/win32/text.h"

// The Windows save: the new bytes go to a file beside the target, which then
// takes the target's place with ReplaceFileW (the target keeps its
// attributes, its security and its creation time) or, for a new file,
// MoveFileExW; with kFlushToDisk the bytes are flushed first and the move
// is made with MOVEFILE_WRITE_THROUGH. Whatever fails, the old file stays as
// it was and the file beside it is removed again.

namespace vobix {
namespace {

using Parts = std::span<const std::span<const std::uint8_t>>;
using Status = SaveResult::Status;

SaveResult CannotCreate() { return {Status::kCannotCreate, 0, false}; }

// Writes every part; the index of the part that failed, or parts.size().
std::size_t WriteParts(HANDLE h, Parts parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::span<const std::uint8_t> rest = parts[i];
    while (!rest.empty()) {
      const DWORD ask = rest.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest.size());
      DWORD wrote = 0;
      if (::WriteFile(h, rest.data(), ask, &wrote, nullptr) == 0 || wrote == 0) {
        win32::TakeLastError();
        return i;
      }
      rest = rest.subspan(wrote);
    }
  }
  return parts.size();
}

// A path as the file functions take it however long it is: one of
// MAX_PATH characters or more in its "\\?\" form (absolute, with no
// further parsing of its parts), which no limit of the system's path length
// applies to, whether or not long paths are switched on.
std::wstring LongForm(const std::wstring& path) {
  if (path.size() < MAX_PATH || path.starts_with(L"\\\\?\\")) return path;
  const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return path;
  full.resize(written);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// A short name beside the target that no other save uses at the same time.
// Where even that takes the path past MAX_PATH, the long form reaches it.
std::wstring NameBeside(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const std::string name =
      "~vx" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
  return LongForm(win32::Widen(JoinPath(FolderOfFile(path), name)));
}

// Writes the parts into a file made new at `file`; the file is removed again
// when anything fails.
SaveResult WriteNewFile(const std::wstring& file, Parts parts, SaveDurability durability) {
  const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    win32::TakeLastError();
    return CannotCreate();
  }
  SaveResult result;
  const std::size_t failed = WriteParts(h, parts);
  if (failed < parts.size()) {
    result = {Status::kWriteFailed, failed, false};
  } else if (durability == SaveDurability::kFlushToDisk && ::FlushFileBuffers(h) == 0) {
    win32::TakeLastError();
    result = {Status::kCloseFailed, 0, false};
  }
  if (::CloseHandle(h) == 0) {
    if (result.status == Status::kSaved) {
      win32::TakeLastError();
      result = {Status::kCloseFailed, 0, false};
    } else if (result.status == Status::kWriteFailed) {
      result.closeFailedToo = true;
    }
  }
  if (result.status != Status::kSaved) ::DeleteFileW(file.c_str());
  return result;
}

// Puts the finished file beside in the target's place.
bool TakePlace(const std::wstring& beside, const std::wstring& target, bool targetExists,
               SaveDurability durability) {
  const DWORD through = durability == SaveDurability::kFlushToDisk ? MOVEFILE_WRITE_THROUGH : 0;
  if (targetExists &&
      ::ReplaceFileW(target.c_str(), beside.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr) != 0) {
    return true;
  }
  // No replace where the volume has none (and for a new file): a move over it.
  const DWORD replace = targetExists ? MOVEFILE_REPLACE_EXISTING : 0;
  if (::MoveFileExW(beside.c_str(), target.c_str(), replace | through) != 0) return true;
  win32::TakeLastError();
  return false;
}

}  // namespace

SaveResult SaveFileCarefully(const std::string& path, Parts parts, SaveDurability durability) {
  int error = 0;
  const PathKind kind = path.empty() ? PathKind::kMissing : KindOfPath(path, &error);
  if (path.empty() || kind == PathKind::kFolder || kind == PathKind::kOther) {
    errno = kind == PathKind::kFolder ? EISDIR : (path.empty() ? ENOENT : EINVAL);
    return CannotCreate();
  }
  const std::wstring target = LongForm(win32::Widen(path));
  const bool exists = kind == PathKind::kRegularFile;
  if (exists) {
    // A file we may not write (read-only, another's, held open) is left as it is.
    const HANDLE h = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      win32::TakeLastError();
      return CannotCreate();
    }
    ::CloseHandle(h);
  } else if (durability == SaveDurability::kNoFlush) {
    // A new file of a batch: made under its own name, exclusively.
    return WriteNewFile(target, parts, durability);
  }
  const std::wstring beside = NameBeside(path);
  const SaveResult written = WriteNewFile(beside, parts, durability);
  if (written.status != Status::kSaved) return written;
  if (!TakePlace(beside, target, exists, durability)) {
    const int why = errno;
    ::DeleteFileW(beside.c_str());
    errno = why;
    return {Status::kCloseFailed, 0, false};
  }
  return {};
}

}  // namespace vobix
