#pragma once

#include <string>

// Run-time loading of a shared library and lookup of its functions by name.
// A library once loaded stays loaded until the process ends.

namespace vobix {

class LoadedLibrary {
 public:
  virtual ~LoadedLibrary() = default;
  // The address of an exported function, or null.
  virtual void* GetProcAddress(const char* name) = 0;
};

class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // Loads the library file at exactly this path (no search); null when it
  // cannot be loaded. The loader keeps the library loaded and owns the handle.
  virtual LoadedLibrary* LoadLibrary(const std::string& path) = 0;
};

}  // namespace vobix
