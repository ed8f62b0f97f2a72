#include "platform/win32/win32_registry.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/text.h"

namespace vobix {
namespace {

// A value's bytes as the program takes them: a string's UTF-8 up to its
// first zero, any other type's bytes as they are.
std::string ValueText(DWORD type, const std::vector<BYTE>& data, DWORD size) {
  if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
    std::wstring_view text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    const std::size_t zero = text.find(L'\0');
    if (zero != std::wstring_view::npos) text = text.substr(0, zero);
    return win32::Narrow(text);
  }
  std::string bytes(reinterpret_cast<const char*>(data.data()), size);
  const std::size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return bytes;
}

class Win32Key final : public RegistryKey {
 public:
  explicit Win32Key(HKEY key) : key_(key) {}
  Win32Key(const Win32Key&) = delete;
  Win32Key& operator=(const Win32Key&) = delete;
  ~Win32Key() override { ::RegCloseKey(key_); }

  bool QueryValue(std::string_view name, char* buffer, std::uint32_t* size) override {
    if (buffer == nullptr || size == nullptr) return false;
    const std::wstring wideName = win32::Widen(name);
    DWORD type = 0;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) {
      return false;
    }
    std::vector<BYTE> data(bytes + sizeof(wchar_t), 0);
    if (::RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, data.data(), &bytes) != ERROR_SUCCESS) {
      return false;
    }
    const std::string text = ValueText(type, data, bytes);
    // Read into the caller's buffer with its terminating zero, or not at all
    // (then *size says what it would take).
    if (text.size() + 1 > *size) {
      *size = static_cast<std::uint32_t>(text.size() + 1);
      return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *size = static_cast<std::uint32_t>(text.size() + 1);
    return true;
  }

 private:
  HKEY key_;
};

}  // namespace

std::unique_ptr<RegistryKey> Win32Registry::OpenKey(std::string_view path) {
  const std::wstring widePath = win32::Widen(path);
  for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, widePath.c_str(), 0, KEY_QUERY_VALUE | view, &key) ==
        ERROR_SUCCESS) {
      return std::make_unique<Win32Key>(key);
    }
  }
  return nullptr;
}

}  // namespace vobix
