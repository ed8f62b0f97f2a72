#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Folders: what is at a path, making and removing folders, whether files can
// be made in one, and flushing what was written there. Errors are errno
// values on every system.

namespace vobix {

enum class PathKind { kMissing, kFolder, kRegularFile, kOther };

// What is at path (links followed). kMissing with *error ENOENT when nothing
// is there; kMissing with another *error when the look itself failed.
PathKind KindOfPath(const std::string& path, int* error);

// Makes one folder; a folder that appeared there meanwhile counts as made.
bool MakeFolder(const std::string& path, int* error);

// Makes the folder and the folders above it that are missing, recording
// each one made (outermost first) so that a failed job can take them away
// again. Fails with ENOTDIR when something other than a folder is in the way.
bool MakeFolders(const std::string& folder, std::vector<std::string>* created, int* error);

// Removes the folders, innermost first, where they are empty.
void RemoveEmptyFolders(const std::vector<std::string>& folders);

// Whether a new file can be made in the folder, found by making one and
// removing it again: only that answers for administrators, read-only
// volumes and access control lists.
bool CanMakeFileIn(const std::string& folder, int* error);

// Whether a regular file is at path that we may write: in a folder that
// takes no new files, it is still rewritten in place (platform/careful_save.h).
bool WritableFileAt(const std::string& path);

// Why no file could be written at path: something other than a regular file
// is there (-1 for neither a folder nor a file, EISDIR for a folder), the
// file there does not open for writing, or no new file can be made in its
// folder; EIO when none of these tells.
int WhyFileNotWritable(const std::string& path);

// Why `size` bytes could not be written after a write failed with `error`:
// that error when it is one a write gives, else the limit on file sizes
// where the system sets one, else EIO.
int WhyWriteFailed(int error, std::uint64_t size);

// Errors after which every later write to the same place fails as well (a
// full disk, a read-only volume, a failing device).
bool FailsEveryLaterWrite(int error);

// Makes sure that the files written in the folder are on the disk. Where
// the system flushes no folder (Windows), there is nothing to do here.
bool FlushFolderToDisk(const std::string& folder, int* error);

}  // namespace vobix
