/*
 * Loads shared libraries by absolute path and keeps one object for each distinct handle.
 * LoadLibrary looks for the handle among those held before adding it, and the object closes it
 * when the loader goes.
 */
#include "platform/posix/library_loader.h"

#include <dlfcn.h>

namespace vobix {

class DlLibraryLoader::Library final : public LoadedLibrary {
 public:
  explicit Library(void* handle) : handle_(handle) {}
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() override { ::dlclose(handle_); }

  void* GetProcAddress(const char* name) override {
    if (name == nullptr) return nullptr;
    return ::dlsym(handle_, name);
  }
  [[nodiscard]] void* handle() const { return handle_; }

 private:
  void* handle_;
};

DlLibraryLoader::DlLibraryLoader() = default;

// Removes from the back, so the library loaded last is closed first, before those it may rely on.
DlLibraryLoader::~DlLibraryLoader() {
  while (!libraries_.empty()) libraries_.pop_back();
}

LoadedLibrary* DlLibraryLoader::LoadLibrary(const std::string& path) {
  if (path.empty() || path.front() != '/') return nullptr;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  for (const auto& lib : libraries_) {
    if (lib->handle() == handle) {
      // Already held: drop the extra reference this dlopen took.
      ::dlclose(handle);
      return lib.get();
    }
  }
  libraries_.push_back(std::make_unique<Library>(handle));
  // The pointer stays good when the vector grows, since the vector moves the unique_ptr and not
  // the object.
  return libraries_.back().get();
}

std::string TextFromLibrary(std::string_view bytes) { return std::string(bytes); }

}  // namespace vobix
