/*
 * Reads settings from the environment, counting an empty variable as unset, and finds the file a
 * loaded address belongs to.
 */
#include "platform/environment.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/paths.h"

namespace vobix {

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> UserSettingsFolder() {
  // A relative value is passed over and HOME is tried instead: HOME=/home/u gives /home/u/.config.
  if (auto configHome = EnvironmentValue("XDG_CONFIG_HOME"); configHome && IsAbsolutePath(*configHome)) {
    return configHome;
  }
  if (auto home = EnvironmentValue("HOME"); home && IsAbsolutePath(*home)) {
    return JoinPath(*home, ".config");
  }
  return std::nullopt;
}

std::string ModuleFileContaining(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

}  // namespace vobix
