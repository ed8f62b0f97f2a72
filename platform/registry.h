#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Read-only access to the machine-wide settings the handheld's desktop
// software and the viewer's installer leave behind, with the semantics the
// viewer relies on: a key opens only when it is there, a value is read into a
// caller's buffer and fails when it does not fit with its terminating zero.
// Keys and values are looked up afresh at every open; nothing is cached.

namespace vobix {

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // Reads the value `name` ("" is the key's default value) into buffer, which
  // holds *size bytes. On success the value's bytes and a terminating zero are
  // in buffer and *size is the count stored, zero included. Fails when the
  // value is missing or does not fit.
  virtual bool QueryValue(std::string_view name, char* buffer, std::uint32_t* size) = 0;
  // Where the key was found, for a person reading a report: on Windows the
  // registry views that hold it ("64-bit view", "32-bit view", "64-bit and
  // 32-bit views"); empty where the system keeps one place only.
  virtual std::string Where() { return {}; }
  // Where the value `name` is read from, as Where; empty when it is missing
  // or the system keeps one place only.
  virtual std::string WhereValue(std::string_view /*name*/) { return {}; }
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Opens a key below HKEY_LOCAL_MACHINE ("SOFTWARE\\Tarnwick\\Vobix!") for
  // reading values; null when it is not there. Closing is destroying. Where
  // the system keeps the key in more than one place (the registry's 64-bit
  // and 32-bit views), each value is looked for in every place in turn.
  virtual std::unique_ptr<RegistryKey> OpenKey(std::string_view path) = 0;
};

// The largest settings file read; a larger one holds no keys.
inline constexpr std::size_t kMaxRegFileBytes = 16u * 1024u * 1024u;

// The settings places the system's registry (MakeSystemRegistry) reads, in
// the order it tries them: on Linux the settings files, $VOBIX_REGISTRY_FILE
// when set and not empty (then only it), else "Tarnwick/HKEY_LOCAL_MACHINE.reg"
// in $XDG_CONFIG_HOME and then in each directory of $XDG_CONFIG_DIRS; on
// Windows none, the system keeping its registry itself.
std::vector<std::string> SettingsPlaces();

}  // namespace vobix
