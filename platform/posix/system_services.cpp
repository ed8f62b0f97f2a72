/*
 * Binds the service factories to their POSIX implementations; the registry keeps the candidate
 * list it is built with, while SettingsPlaces computes it afresh.
 */
#include "platform/system_services.h"

#include "platform/posix/library_loader.h"
#include "platform/posix/registry.h"

namespace vobix {

std::unique_ptr<Registry> MakeSystemRegistry() {
  return std::make_unique<RegFileRegistry>(RegFileRegistry::DefaultCandidates());
}

std::vector<std::string> SettingsPlaces() { return RegFileRegistry::DefaultCandidates(); }

std::unique_ptr<LibraryLoader> MakeSystemLibraryLoader() { return std::make_unique<DlLibraryLoader>(); }

}  // namespace vobix
