/*
 * Looks up environment variables and module paths in UTF-16 and returns them as narrow strings.
 * UserSettingsFolder goes through EnvironmentValue and passes on only an absolute path.
 */
#include "platform/environment.h"

#include <vector>

#include "platform/paths.h"
#include "platform/win32/text.h"

namespace vobix {

std::optional<std::string> EnvironmentValue(const char* name) {
  const std::wstring wide = win32::Widen(name);
  const DWORD needed = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  // The size includes the terminating zero, so 1 means an empty value, treated here like a missing
  // one.
  if (needed <= 1) return std::nullopt;
  std::vector<wchar_t> value(needed);
  const DWORD got = ::GetEnvironmentVariableW(wide.c_str(), value.data(), needed);
  // A result of needed or more means the value grew between the two calls.
  if (got == 0 || got >= needed) return std::nullopt;
  return win32::Narrow(std::wstring_view(value.data(), got));
}

std::optional<std::string> UserSettingsFolder() {
  auto appData = EnvironmentValue("APPDATA");
  if (appData && IsAbsolutePath(*appData)) return appData;
  return std::nullopt;
}

std::string ModuleFileContaining(const void* address) {
  HMODULE module = nullptr;
  if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(address), &module) == 0) {
    return {};
  }
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD got = ::GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (got == 0) return {};
    // A truncated path fills the whole buffer, so only a smaller count is complete; otherwise the
    // buffer doubles, from 260 up to 33280.
    if (got < name.size()) return win32::Narrow(std::wstring_view(name.data(), got));
    if (name.size() >= 32768) return {};
    name.resize(name.size() * 2);
  }
}

}  // namespace vobix
