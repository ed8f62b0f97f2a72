#pragma once

#include <string>
#include <vector>

namespace vobix {

class LibraryLoader;
class Registry;

// What `vobix-viewer --check-setup` needs: the registry the viewer reads, the
// places it looked for it, and the library loader.
struct SetupCheckPlatform {
  Registry& registry;
  const std::vector<std::string>& registryCandidates;
  bool registryNamedByEnvironment;
  LibraryLoader& libraries;
};

// Runs discovery, the user enumeration and the loads exactly as the viewer
// does at startup, and describes in plain words what was found, with a hint
// for each common mistake. With a note file (as the viewer was named one on
// its command line) it describes that file as the viewer would show it, and
// nothing else. Returns the exit status: 0 when the viewer would show notes,
// 1 otherwise. The report goes into *report; it is text whatever bytes the
// files held (see platform/terminal_text.h).
int CheckSetup(const SetupCheckPlatform& platform, std::string* report,
               const std::string& noteFile = {});

}  // namespace vobix
