#pragma once

#include <string>

namespace vobix {

// Whether reading the file at `path` may take long: it lies on a network
// share (NFS, SMB, 9p, ...) or a file system served by a program (FUSE, which
// sshfs and the desktop's own network mounts use). False for a local disk,
// and when the system does not say.
[[nodiscard]] bool ReadsMayBeSlow(const std::string& path);

}  // namespace vobix
