#pragma once

#include <memory>

#include "platform/library_loader.h"
#include "platform/registry.h"

// The system's own sources of what the viewer reads at run time: the
// machine-wide settings (the registry on Windows, its .reg file stand-in on
// POSIX) and the loader of the install-aide library.

namespace vobix {

std::unique_ptr<Registry> MakeSystemRegistry();
std::unique_ptr<LibraryLoader> MakeSystemLibraryLoader();

}  // namespace vobix
