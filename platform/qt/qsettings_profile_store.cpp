/*
 * Reads or writes one integer per call through a QSettings object that lives only for that call.
 * Both methods get the store from Open, which chooses it by iniFilePath_, and the name from Key,
 * so a value is read back under the name it was written with.
 */
#include "platform/qt/qsettings_profile_store.h"

#include <QSettings>
#include <memory>

namespace vobix {
namespace {

constexpr const char* kOrganisation = "Tarnwick";
constexpr const char* kApplication = "Vobix! Viewer";

QString Key(std::string_view section, std::string_view entry) {
  return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + u'/' +
         QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
}

// Opened per call, so that nothing is held between the read at startup and
// the write at exit.
std::unique_ptr<QSettings> Open(const QString& iniFilePath) {
  if (iniFilePath.isEmpty()) return std::make_unique<QSettings>(kOrganisation, kApplication);
  return std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat);
}

}  // namespace

QSettingsProfileStore::QSettingsProfileStore() = default;

QSettingsProfileStore::QSettingsProfileStore(QString iniFilePath)
    : iniFilePath_(std::move(iniFilePath)) {}

int QSettingsProfileStore::GetProfileInt(std::string_view section, std::string_view entry,
                                         int defaultValue) {
  auto settings = Open(iniFilePath_);
  const QVariant v = settings->value(Key(section, entry));
  if (!v.isValid()) return defaultValue;
  bool ok = false;
  // An INI file hands values back as text: "12" converts to 12, while "abc" clears ok, and the
  // default is returned rather than toInt's 0.
  const int n = v.toInt(&ok);
  return ok ? n : defaultValue;
}

bool QSettingsProfileStore::WriteProfileInt(std::string_view section, std::string_view entry,
                                            int value) {
  auto settings = Open(iniFilePath_);
  if (!settings->isWritable()) return false;
  settings->setValue(Key(section, entry), value);
  // setValue may leave the change in memory; sync writes it out now, so that status can tell of a
  // failed write.
  settings->sync();
  return settings->status() == QSettings::NoError;
}

}  // namespace vobix
