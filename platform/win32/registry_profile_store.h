#pragma once

#include <string>
#include <string_view>

#include "platform/profile_store.h"

namespace vobix {

// The per-user settings where the application framework keeps them: below
// HKEY_CURRENT_USER\Software, in the key path of the company key
// ("HKEY_LOCAL_MACHINE\SOFTWARE\Tarnwick" taken as a path below the user's
// software key), then the profile name ("Vobix! Viewer") and the section,
// as 32-bit integer values. Nothing is written to the machine-wide branch.
class RegistryProfileStore final : public ProfileStore {
 public:
  // The key below HKEY_CURRENT_USER that holds the sections.
  static constexpr std::string_view kProfileKey =
      "Software\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer";

  explicit RegistryProfileStore(std::string profileKey = std::string(kProfileKey))
      : profileKey_(std::move(profileKey)) {}

  int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) override;
  bool WriteProfileInt(std::string_view section, std::string_view entry, int value) override;

 private:
  std::string profileKey_;
};

}  // namespace vobix
