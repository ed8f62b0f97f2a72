#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/library_loader.h"

namespace vobix {

// LibraryLoader over dlopen(RTLD_NOW | RTLD_LOCAL) and dlsym. The loader owns
// every handle it opened and keeps it open until the loader is destroyed;
// loading a library that is already loaded returns the same object, so a
// caller that loads again and again (the change watch) adds nothing.
//
// Only absolute paths are loaded: a bare or relative name would make the
// dynamic linker search its path list or the working directory, and a
// library planted there would run inside the viewer.
class DlLibraryLoader final : public LibraryLoader {
 public:
  DlLibraryLoader();
  DlLibraryLoader(const DlLibraryLoader&) = delete;
  DlLibraryLoader& operator=(const DlLibraryLoader&) = delete;
  ~DlLibraryLoader() override;

  LoadedLibrary* LoadLibrary(const std::string& path) override;

  // The number of distinct libraries held.
  [[nodiscard]] std::size_t size() const { return libraries_.size(); }

 private:
  class Library;
  std::vector<std::unique_ptr<Library>> libraries_;
};

}  // namespace vobix
