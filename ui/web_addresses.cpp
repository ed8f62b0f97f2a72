/*
 * Resolves each address separately through one shared lookup, so one may come from the environment
 * while the other comes from the settings or its default.
 */
#include "ui/web_addresses.h"

#include <QSettings>
#include <QString>
#include <QtGlobal>

namespace vobix {

namespace {

std::string ReadAddress(const char* environmentName, QSettings& settings, const char* key,
                        const char* fallback) {
  const QByteArray fromEnvironment = qgetenv(environmentName);
  // A variable that is set but blank counts as unset and falls through to the settings. A value
  // that is used loses its surrounding whitespace.
  if (!fromEnvironment.trimmed().isEmpty()) {
    return fromEnvironment.trimmed().toStdString();
  }
  const QString fromSettings = settings.value(QString::fromLatin1(key)).toString().trimmed();
  if (!fromSettings.isEmpty()) {
    return fromSettings.toStdString();
  }
  return fallback;
}

}  // namespace

WebAddresses LoadWebAddresses() {
  QSettings settings(QStringLiteral("Tarnwick"), QStringLiteral("Vobix! Viewer"));
  WebAddresses addresses;
  addresses.makerSite =
      ReadAddress(kMakerSiteEnvironment, settings, kMakerSiteSettingKey, kDefaultMakerSite);
  addresses.hotSyncDownload = ReadAddress(kHotSyncDownloadEnvironment, settings,
                                          kHotSyncDownloadSettingKey, kDefaultHotSyncDownload);
  return addresses;
}

}  // namespace vobix
