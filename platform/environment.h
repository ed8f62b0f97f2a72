#pragma once

#include <optional>
#include <string>

// The process's surroundings: environment variables and the folders the
// system keeps for a user's settings, as UTF-8.

namespace vobix {

// The variable's value; nullopt when it is unset or empty.
std::optional<std::string> EnvironmentValue(const char* name);

// The folder for the user's own settings: $XDG_CONFIG_HOME (~/.config when
// unset) on POSIX, %APPDATA% on Windows; nullopt when it cannot be told or
// is not an absolute path.
std::optional<std::string> UserSettingsFolder();

// The file of the program or library whose code holds `address`; empty
// when the system does not say.
std::string ModuleFileContaining(const void* address);

}  // namespace vobix
