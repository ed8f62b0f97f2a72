#pragma once

#include <string>
#include <string_view>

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

// A text that a loaded library gave (a user's name or folder) in the
// program's UTF-8: kept as it is when it is valid UTF-8; otherwise taken in
// the system's ANSI code page on Windows, where a maker's library may answer
// in it, and kept as its bytes elsewhere (file names there are bytes).
std::string TextFromLibrary(std::string_view bytes);

}  // namespace vobix
