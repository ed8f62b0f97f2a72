#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The folder a batch of files is written into: made when missing, probed for
// whether a file can be made in it, and synced once when the batch ends; and
// why a file in it could not be made or written, in the system's errno terms.

namespace vobix {

// Makes `folder` and the folders above it that are missing, recording each
// one made (outermost first) in *created so that a failed batch can take them
// away again. False, with *error set, when one cannot be made or a part of
// the path is no folder (ENOTDIR).
bool MakeFolders(const std::string& folder, std::vector<std::string>* created, int* error);

// Removes the folders MakeFolders made, innermost first; a folder no longer
// empty stays.
void RemoveFolders(const std::vector<std::string>& created);

// Whether a new file can be made in the folder, found by making one: only
// that answers for root, read-only file systems and access control lists.
bool FolderWritable(const std::string& folder, int* error);

// Whether a regular file is at path that we may write: in a folder that
// takes no new files, it is still rewritten in place (platform/careful_save.h).
[[nodiscard]] bool WritableFileAt(const std::string& path);

// Why no file could be made at path: EISDIR for a folder there, -1 for
// something else that is no regular file, the open's error for a file that
// does not open for writing, or the error of making a file in its folder;
// EIO when none of these is found.
[[nodiscard]] int WhyNotWritable(const std::string& path);

// Why `size` bytes could not be written, given the errno the write left: that
// error when it is one a write gives, else the limit on file sizes, else EIO.
[[nodiscard]] int WhyNotWritten(int error, std::size_t size);

// Flushes the file system that holds the folder to the disk.
bool SyncFolder(const std::string& folder, int* error);

}  // namespace vobix
