#include "platform/system_services.h"

#include "platform/posix/dl_library_loader.h"
#include "platform/posix/reg_file_registry.h"

namespace vobix {

std::unique_ptr<Registry> MakeSystemRegistry() {
  return std::make_unique<RegFileRegistry>(RegFileRegistry::DefaultCandidates());
}

std::unique_ptr<LibraryLoader> MakeSystemLibraryLoader() { return std::make_unique<DlLibraryLoader>(); }

}  // namespace vobix
