/*
 * Reads and writes 32-bit integers below HKEY_CURRENT_USER, with a key per section under
 * profileKey_ and a value per entry. Each call opens and closes its own key, so nothing stays open
 * between calls; a failed read gives the caller's default, a failed write false.
 */
#include "platform/win32/registry_profile_store.h"

#include "platform/win32/text.h"

// <windows.h> names GetProfileInt as a macro; here it is the interface's.
#undef GetProfileInt

namespace vobix {

int RegistryProfileStore::GetProfileInt(std::string_view section, std::string_view entry,
                                        int defaultValue) {
  const std::wstring key = win32::Widen(profileKey_ + "\\" + std::string(section));
  HKEY h = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) {
    return defaultValue;
  }
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  const LONG status = ::RegQueryValueExW(h, win32::Widen(entry).c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(&value), &size);
  ::RegCloseKey(h);
  // A value of another type or length counts as absent, so its bytes are never taken for a number.
  if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return defaultValue;
  return static_cast<int>(value);
}

bool RegistryProfileStore::WriteProfileInt(std::string_view section, std::string_view entry, int value) {
  const std::wstring key = win32::Widen(profileKey_ + "\\" + std::string(section));
  HKEY h = nullptr;
  // Opens the key or creates it, with any missing parents, so a first write needs no setup.
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &h, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const auto data = static_cast<DWORD>(value);
  const LONG status = ::RegSetValueExW(h, win32::Widen(entry).c_str(), 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&data), sizeof data);
  ::RegCloseKey(h);
  return status == ERROR_SUCCESS;
}

}  // namespace vobix
