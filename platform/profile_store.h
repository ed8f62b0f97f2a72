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

// A store that holds nothing: every read gives the default and every write
// succeeds. For the set-up check and benchmarks, which must leave the user's
// settings alone.
class NullProfileStore final : public ProfileStore {
 public:
  int GetProfileInt(std::string_view, std::string_view, int defaultValue) override { return defaultValue; }
  bool WriteProfileInt(std::string_view, std::string_view, int) override { return true; }
};

}  // namespace vobix
