#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Writing a file the way a careful editor saves: the old file survives a
// failed save wherever the system allows it, and the file keeps its identity
// (its other names, its owner, its permissions) across a successful one.

namespace vobix {

enum class SaveDurability {
  kFlushToDisk,  // the file is on the disk when the save returns
  kNoFlush,      // left to the system; for a batch of saves flushed once at its end
};

struct SaveResult {
  enum class Status {
    kSaved,
    kCannotCreate,  // nothing was written: the path names no file we may write
    kWriteFailed,   // writing part `failedPart` failed
    kCloseFailed,   // every part was written but the file could not be finished
  };
  Status status = Status::kSaved;
  std::size_t failedPart = 0;
  bool closeFailedToo = false;  // with kWriteFailed: finishing the file failed as well
  // With kCannotCreate: the system's error number for why (errno), or 0 when
  // the system gave none.
  int error = 0;
};

// Writes the concatenation of `parts` as the file at `path`.
//
// - A new file, and an existing one that only we own under its one name in a
//   folder we may write, is written under a temporary name beside it and
//   renamed over it once complete; a replaced file keeps its permissions.
//   With kNoFlush a new file is instead made under its own name (exclusively,
//   so nothing that appears there meanwhile is touched) and written whole in
//   one call; a failed save removes it again.
// - Where a rename would change the file's identity (a file with other hard
//   links, a folder we cannot write, a file of another owner or carrying an
//   access control list), or no temporary file can be made beside it, the
//   file is rewritten in place. The space for the new bytes is reserved
//   first; then the old bytes are copied into the user's temporary folder
//   ($TMPDIR when it is a full path, else /tmp) as `<name>.old-XXXXXXXX`,
//   readable by the user alone, and flushed; then they are overwritten, and
//   only then is the file cut to its new length. The file is flushed before
//   the copy goes, whatever the durability asked for. When the new bytes
//   cannot all be written and flushed, the old ones are put back; should
//   even that fail, the copy stays for the user. A file whose old bytes
//   cannot be copied (it cannot be read, the temporary folder takes no
//   file) is not written (kCannotCreate).
// - A symbolic link is written through; a dangling one creates its target.
// - A folder, a FIFO, a device and a file we may not write are refused
//   (kCannotCreate) without being opened for long or changed.
SaveResult SaveFileCarefully(const std::string& path,
                             std::span<const std::span<const std::uint8_t>> parts,
                             SaveDurability durability);

}  // namespace vobix
