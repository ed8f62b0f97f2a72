#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_time.h"

// The one rule for every file the viewer reads (the note file, the settings
// file, the users file) and for every test whether such a file is there: the
// path is opened for reading without blocking and only a regular file counts.
// A folder, a FIFO, a device or a link to one of them is "a file that cannot
// be opened", everywhere alike; nothing ever waits for a writer on a FIFO or
// reads an endless device. Where the system can refuse other openers (on
// Windows), the file is opened without sharing, and only to read it: no sync
// writes it while it is read. A look at a file (ProbeFile, IsRegularFile,
// GetFileLastWriteTime) never takes its data there, so that a sync that opens
// the file to write it is never refused because the viewer looked. Paths are
// UTF-8 on every system.

namespace vobix {

// Which file a path names: the volume and the file on it (a device and an
// inode, or a volume serial number and a file index). A file replaced under
// the same name has another identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A whole regular file's bytes mapped into memory, read-only. Unmapped when
// the object goes.
class FileView {
 public:
  FileView() = default;
  FileView(FileView&& other) noexcept;
  FileView& operator=(FileView&& other) noexcept;
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;
  ~FileView();

  [[nodiscard]] const std::uint8_t* data() const { return data_; }
  [[nodiscard]] std::size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  friend class ReadOnlyFile;
  void Unmap();

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  // Where the system has one: the file's handle, held with the view so that
  // the file's no-sharing open lasts as long as the view.
  std::intptr_t file_ = -1;
};

// A regular file open for reading, read from its start in binary. Closed
// when the object goes.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // Opens the path when it names a regular file. On failure the object is
  // closed and *error (when given) says why, as an errno value: the open's
  // own error, EISDIR for a folder, 0 for anything else that is no regular
  // file (a FIFO, a device), and EBUSY for a file that another process holds
  // open without sharing (on Windows: a sync writing it). A busy file is
  // tried again every few milliseconds for up to busyWaitMs before EBUSY is
  // given; 0 gives it at once.
  static ReadOnlyFile Open(const std::string& path, int* error, int busyWaitMs = 0);

  [[nodiscard]] bool IsOpen() const { return handle_ != kClosed; }
  explicit operator bool() const { return IsOpen(); }

  // As the file was when it was opened.
  [[nodiscard]] std::uint64_t Size() const { return size_; }
  [[nodiscard]] FILETIME LastWrite() const { return lastWrite_; }
  [[nodiscard]] FileIdentity Identity() const { return identity_; }

  // Reads up to `size` bytes at the current position into `into`: the count
  // read, 0 at the end of the file, -1 on an error (errno says which).
  std::ptrdiff_t Read(std::uint8_t* into, std::size_t size);

  // The whole file mapped rather than read (no copy, few page faults), where
  // the system keeps a mapped file whole: on Windows, where the file was
  // opened without sharing, no one can write, cut short or replace it until
  // the view goes. Empty elsewhere (on POSIX a file cut short under a mapping
  // faults its reader), for an empty file and on failure: the caller then
  // reads the file. The view outlives Close and holds the file until it goes,
  // so it is for a program that loads once and ends, never for the viewer,
  // which must let a sync replace the file it shows.
  [[nodiscard]] FileView MapWhole() const;

  void Close();

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;  // the system's descriptor or handle
  std::uint64_t size_ = 0;
  FILETIME lastWrite_;
  FileIdentity identity_;
};

// Whether a regular file is at path, as ProbeFile sees it.
bool IsRegularFile(const std::string& path);

// What is at a path, as the change watch sees it.
enum class FileKind {
  kMissing,  // nothing there (or a folder on the way is missing)
  // A regular file. On POSIX one that opens for reading; on Windows, where
  // a look never opens the data, one whose attributes can be read: a file
  // that is held by a sync, or not ours to read, shows that only at a load.
  kRegular,
  kNotRegular,  // something that is no regular file: folder, FIFO, device
  kUnreadable,  // a regular file that cannot be looked at (permissions)
};

struct FileProbe {
  FileKind kind = FileKind::kMissing;
  // Last-write time and size of a regular file (readable or not); 0 otherwise.
  FILETIME lastWrite;
  std::uint64_t size = 0;
  // The object's identity (FileIdentity's two halves), so that another FIFO
  // or device put in the place of one, or another file under the same name,
  // is told apart from the same one.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileProbe&, const FileProbe&) = default;
};

// For a regular file one open, one look at it and one close; a look by name
// more only when the open fails. On Windows the open asks for the file's
// attributes only and shares everything, so it never conflicts with a
// writer, nor with a sync that holds the file without sharing.
FileProbe ProbeFile(const std::string& path);

// When a regular file is at path (ProbeFile), puts its last-write time into
// *lastWrite. Returns whether it was one; *lastWrite is not written
// otherwise. The file's data is never opened: a writer is not refused
// because of this look.
bool GetFileLastWriteTime(const std::string& path, FILETIME* lastWrite);

enum class ReadFileResult { kOk, kCannotOpen, kTooLarge, kReadError };

// Reads a whole regular file of at most maxBytes into *bytes (emptied on any
// failure). A file that grows past maxBytes while it is read counts as too
// large.
ReadFileResult ReadRegularFile(const std::string& path, std::size_t maxBytes,
                               std::vector<std::uint8_t>* bytes);

}  // namespace vobix
