#include "platform/win32/registry.h"

#include <cstring>
#include <string>
#include <utility>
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

// One registry view's copy of a key.
struct ViewKey {
  HKEY key;
  const char* view;
};

// Reads a value of one view's key into *text; false when it is not there.
bool ReadText(HKEY key, const std::wstring& name, std::string* text) {
  DWORD type = 0;
  DWORD bytes = 0;
  if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return false;
  std::vector<BYTE> data(bytes + sizeof(wchar_t), 0);
  if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &bytes) != ERROR_SUCCESS) {
    return false;
  }
  *text = ValueText(type, data, bytes);
  return true;
}

// A key as found in the 64-bit view, the 32-bit view or both: each value is
// looked for in the 64-bit view first, then in the 32-bit one, so that a key
// left in one view hides no value of the other.
class Win32Key final : public RegistryKey {
 public:
  explicit Win32Key(std::vector<ViewKey> keys) : keys_(std::move(keys)) {}
  Win32Key(const Win32Key&) = delete;
  Win32Key& operator=(const Win32Key&) = delete;
  ~Win32Key() override {
    for (const ViewKey& k : keys_) ::RegCloseKey(k.key);
  }

  bool QueryValue(std::string_view name, char* buffer, std::uint32_t* size) override {
    if (buffer == nullptr || size == nullptr) return false;
    std::string text;
    if (Find(name, &text) == nullptr) return false;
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

  std::string Where() override {
    if (keys_.size() > 1) return "64-bit and 32-bit views";
    return keys_.empty() ? std::string() : std::string(keys_.front().view);
  }

  std::string WhereValue(std::string_view name) override {
    std::string text;
    const ViewKey* found = Find(name, &text);
    return found != nullptr ? std::string(found->view) : std::string();
  }

 private:
  // The first view's key that holds the value, its text in *text; null when
  // no view holds it.
  const ViewKey* Find(std::string_view name, std::string* text) const {
    const std::wstring wideName = win32::Widen(name);
    for (const ViewKey& k : keys_) {
      if (ReadText(k.key, wideName, text)) return &k;
    }
    return nullptr;
  }

  std::vector<ViewKey> keys_;
};

}  // namespace

std::unique_ptr<RegistryKey> Win32Registry::OpenKey(std::string_view path) {
  const std::wstring widePath = win32::Widen(path);
  std::vector<ViewKey> keys;
  const std::pair<REGSAM, const char*> views[] = {{KEY_WOW64_64KEY, "64-bit view"},
                                                  {KEY_WOW64_32KEY, "32-bit view"}};
  for (const auto& [view, name] : views) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, widePath.c_str(), 0, KEY_QUERY_VALUE | view, &key) ==
        ERROR_SUCCESS) {
      keys.push_back(ViewKey{key, name});
    }
  }
  if (keys.empty()) return nullptr;
  return std::make_unique<Win32Key>(std::move(keys));
}

}  // namespace vobix
