#pragma once

#include <QString>

#include "platform/profile_store.h"

namespace vobix {

// The per-user settings in QSettings: organisation "Tarnwick", application
// "Vobix! Viewer" in the platform's native format, or an INI file at a given
// path (tests). A section's entry is the QSettings key "section/entry".
class QSettingsProfileStore final : public ProfileStore {
 public:
  QSettingsProfileStore();
  explicit QSettingsProfileStore(QString iniFilePath);

  // The default when the entry is missing or is no integer.
  int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) override;
  // Writes and flushes; false when the store cannot be written.
  bool WriteProfileInt(std::string_view section, std::string_view entry, int value) override;

 private:
  QString iniFilePath_;  // empty: the native store
};

}  // namespace vobix
