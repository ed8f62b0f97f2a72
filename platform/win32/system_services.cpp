#include "platform/system_services.h"

#include "platform/win32/win32_library_loader.h"
#include "platform/win32/win32_registry.h"

namespace vobix {

std::unique_ptr<Registry> MakeSystemRegistry() { return std::make_unique<Win32Registry>(); }

std::unique_ptr<LibraryLoader> MakeSystemLibraryLoader() {
  return std::make_unique<Win32LibraryLoader>();
}

}  // namespace vobix
