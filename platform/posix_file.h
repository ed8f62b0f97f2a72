#pragma once

#include <string>

struct stat;

namespace vobix {

// Opens a regular file for reading and fills *st from it. Returns the file
// descriptor, or -1 when the path does not open or names something other than
// a regular file: a directory, a FIFO or a device is no file the viewer reads,
// and opening one must not block (the open is non-blocking) or read forever.
int OpenRegularFileForReading(const std::string& path, struct stat* st);

}  // namespace vobix
