#include "platform/posix/slow_files.h"

#include <sys/vfs.h>

#include <array>
#include <cstdint>

namespace vobix {

bool ReadsMayBeSlow(const std::string& path) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return false;
  // The file systems' magic numbers (linux/magic.h and the file systems'
  // own sources).
  constexpr std::array<std::uint32_t, 11> kSlow = {
      0x65735546u,  // FUSE
      0x6969u,      // NFS
      0x517Bu,      // SMB
      0xFF534D42u,  // CIFS
      0xFE534D42u,  // SMB2
      0x01021997u,  // 9P
      0x00C36400u,  // Ceph
      0x5346414Fu,  // AFS
      0x73757245u,  // Coda
      0x564C0000u,  // NCP
      0x47504653u,  // GPFS
  };
  const auto type = static_cast<std::uint32_t>(fs.f_type);
  for (const std::uint32_t slow : kSlow) {
    if (type == slow) return true;
  }
  return false;
}

}  // namespace vobix
