#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_time.h"

struct stat;

// The one rule for every file the viewer reads (the note file, the settings
// file, the users file) and for every test whether such a file is there: the
// path is opened for reading without blocking and only a regular file counts.
// A folder, a FIFO, a device or a link to one of them is "a file that cannot
// be opened", everywhere alike; nothing ever waits for a writer on a FIFO or
// reads an endless device.

namespace vobix {

// Opens a regular file for reading and fills *st from it. Returns the file
// descriptor, or -1 when the path does not open or names something other than
// a regular file; errno then says why: the open's own error, EISDIR for a
// folder, 0 for anything else that is no regular file (a FIFO, a device).
int OpenRegularFileForReading(const std::string& path, struct stat* st);

// Whether path opens as a regular file (one open, fstat and close).
bool IsRegularFile(const std::string& path);

// What is at a path, as the change watch sees it.
enum class FileKind {
  kMissing,     // nothing there (or a folder on the way is missing)
  kRegular,     // a regular file that opens for reading
  kNotRegular,  // something that is no regular file: folder, FIFO, device
  kUnreadable,  // a regular file that does not open (permissions)
};

struct FileProbe {
  FileKind kind = FileKind::kMissing;
  // Last-write time and size of a regular file (readable or not); 0 otherwise.
  FILETIME lastWrite;
  std::uint64_t size = 0;
  // The object's identity, so that another FIFO or device put in the place
  // of one is told apart from the same one.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileProbe&, const FileProbe&) = default;
};

// For a regular file one open, one fstat and one close; a stat more only when
// the open fails.
FileProbe ProbeFile(const std::string& path);

enum class ReadFileResult { kOk, kCannotOpen, kTooLarge, kReadError };

// Reads a whole regular file of at most maxBytes into *bytes (emptied on any
// failure). A file that grows past maxBytes while it is read counts as too
// large.
ReadFileResult ReadRegularFile(const std::string& path, std::size_t maxBytes,
                               std::vector<std::uint8_t>* bytes);

}  // namespace vobix
