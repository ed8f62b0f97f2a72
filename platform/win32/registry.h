#pragma once

#include <memory>
#include <string_view>

#include "platform/registry.h"

namespace vobix {

// The machine-wide settings in the Windows registry, below
// HKEY_LOCAL_MACHINE, read with RegOpenKeyExW (KEY_QUERY_VALUE) and
// RegQueryValueExW. Strings are read as UTF-16 and handed on as UTF-8;
// values of other types as their bytes. A key opens when either view holds
// it, and each value is looked for in the 64-bit view first, then in the
// 32-bit one, where the handheld's 32-bit desktop software and its installers
// write: a key left behind in one view hides no value of the other.
class Win32Registry final : public Registry {
 public:
  std::unique_ptr<RegistryKey> OpenKey(std::string_view path) override;
};

}  // namespace vobix
