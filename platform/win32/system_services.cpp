/*
 * Picks the Windows implementations behind the platform's interfaces; each factory call makes a
 * new object that the caller owns.
 */
#include "platform/system_services.h"

#include "platform/win32/library_loader.h"
#include "platform/win32/registry.h"

namespace vobix {

std::unique_ptr<Registry> MakeSystemRegistry() { return std::make_unique<Win32Registry>(); }

std::vector<std::string> SettingsPlaces() { return {}; }

std::unique_ptr<LibraryLoader> MakeSystemLibraryLoader() {
  return std::make_unique<Win32LibraryLoader>();
}

}  // namespace vobix
