#pragma once

#include <memory>
#include <string>

// A wake when something in a folder changes: a file made, removed, renamed,
// written or given another time. The change watch waits on it instead of
// looking at the note file again and again; what changed, and whether it
// has settled, it finds out by looking.

namespace vobix {

class FolderChangeWake {
 public:
  virtual ~FolderChangeWake() = default;

  // Watches the folder; null when it cannot be watched (missing, no folder).
  static std::unique_ptr<FolderChangeWake> Watch(const std::string& folder);

  // Waits at most timeoutMs milliseconds (0: only looks) for a change in the
  // folder since the last call, and takes it; true when there was one.
  virtual bool Wait(int timeoutMs) = 0;
};

}  // namespace vobix
