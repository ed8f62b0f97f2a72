#pragma once

#include <string>
#include <vector>

namespace vobix {

class LibraryLoader;
class Registry;

// Where the viewer's settings come from, which decides the report's words
// and the ways to mend what is missing.
enum class SetupCheckSystem {
  kSettingsFile,     // a settings file in the registry's export format (Linux)
  kWindowsRegistry,  // the Windows registry, its 64-bit and 32-bit views
};

// What `vobix-viewer --check-setup` needs: the registry the viewer reads, the
// places it looked for it (none for the Windows registry), and the library
// loader.
struct SetupCheckPlatform {
  Registry& registry;
  const std::vector<std::string>& registryCandidates;
  bool registryNamedByEnvironment;
  LibraryLoader& libraries;
  SetupCheckSystem system = SetupCheckSystem::kSettingsFile;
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
