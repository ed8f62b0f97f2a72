#include "platform/win32/library_loader.h"

#include "platform/paths.h"
#include "platform/terminal_text.h"
#include "platform/win32/text.h"

// <windows.h> names LoadLibrary as a macro; here it is the interface's.
#undef LoadLibrary

namespace vobix {

class Win32LibraryLoader::Library final : public LoadedLibrary {
 public:
  explicit Library(HMODULE module) : module_(module) {}
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() override { ::FreeLibrary(module_); }

  void* GetProcAddress(const char* name) override {
    if (name == nullptr) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(module_, name));
  }
  [[nodiscard]] HMODULE module() const { return module_; }

 private:
  HMODULE module_;
};

Win32LibraryLoader::Win32LibraryLoader() = default;

Win32LibraryLoader::~Win32LibraryLoader() {
  while (!libraries_.empty()) libraries_.pop_back();
}

LoadedLibrary* Win32LibraryLoader::LoadLibrary(const std::string& path) {
  if (!IsAbsolutePath(path)) return nullptr;
  // The loader takes backslashes only once a path is given.
  std::wstring wide = win32::Widen(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  // No "cannot find the DLL" box from the system: a missing library is an
  // answer the caller handles.
  const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = ::LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ::SetErrorMode(oldMode);
  if (module == nullptr) return nullptr;
  for (const auto& lib : libraries_) {
    if (lib->module() == module) {
      ::FreeLibrary(module);  // already held: drop the extra reference
      return lib.get();
    }
  }
  libraries_.push_back(std::make_unique<Library>(module));
  return libraries_.back().get();
}

std::string TextFromLibrary(std::string_view bytes) {
  if (bytes.empty() || IsUtf8(bytes)) return std::string(bytes);
  const int length = static_cast<int>(bytes.size());
  const int units = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  if (units <= 0) return std::string(bytes);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), units);
  return win32::Narrow(wide);
}

}  // namespace vobix
