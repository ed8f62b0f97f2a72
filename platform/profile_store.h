#pragma once

#include <string_view>

// Per-user integer settings, by section and entry.

namespace vobix {

class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  virtual int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) = 0;
  // False when the value could not be written.
  virtual bool WriteProfileInt(std::string_view section, std::string_view entry, int value) = 0;
};

}  // namespace vobix
