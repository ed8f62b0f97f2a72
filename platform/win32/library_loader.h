#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/library_loader.h"

namespace vobix {

// LibraryLoader over LoadLibraryExW and GetProcAddress. Only a full path is
// loaded ("C:\...", "C:/...", a share): a bare name would make the system
// search its path list, the program's folder and the working folder, and a
// DLL planted there would run inside the viewer. Either separator is taken.
// The DLL's own dependencies are looked for beside it first. Each library is
// held once, until the loader goes.
class Win32LibraryLoader final : public LibraryLoader {
 public:
  Win32LibraryLoader();
  Win32LibraryLoader(const Win32LibraryLoader&) = delete;
  Win32LibraryLoader& operator=(const Win32LibraryLoader&) = delete;
  ~Win32LibraryLoader() override;

  LoadedLibrary* LoadLibrary(const std::string& path) override;

  [[nodiscard]] std::size_t size() const { return libraries_.size(); }

 private:
  class Library;
  std::vector<std::unique_ptr<Library>> libraries_;
};

}  // namespace vobix
