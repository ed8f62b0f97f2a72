/*
 * Holds the list in memory and mirrors it to a settings array. The constructor reads the array,
 * and a change to the list writes it out whole. Paths pass between memory and settings as raw
 * bytes; they are decoded to text only to make a menu item.
 */
#include "ui/recent_files.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>

#include <algorithm>
#include <memory>

namespace vobix {
namespace {

constexpr char kSection[] = "RecentFiles";
constexpr char kEntry[] = "path";

std::unique_ptr<QSettings> OpenSettings(const QString& iniPath) {
  if (iniPath.isEmpty()) {
    return std::make_unique<QSettings>(QStringLiteral("Tarnwick"), QStringLiteral("Vobix! Viewer"));
  }
  return std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

}  // namespace

RecentFiles::RecentFiles(QString iniPath) : m_iniPath(std::move(iniPath)) { Load(); }

void RecentFiles::Load() {
  m_paths.clear();
  const auto settings = OpenSettings(m_iniPath);
  const int count = settings->beginReadArray(QString::fromLatin1(kSection));
  // The limit counts accepted paths, not stored entries, so a blank or repeated entry does not use
  // up a place.
  for (int i = 0; i < count && m_paths.size() < kMax; ++i) {
    settings->setArrayIndex(i);
    // The bytes as they were: a path need not be UTF-8.
    const QByteArray bytes = settings->value(QString::fromLatin1(kEntry)).toByteArray();
    std::string path = bytes.toStdString();
    if (!path.empty() && std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end()) {
      m_paths.push_back(std::move(path));
    }
  }
  settings->endArray();
}

void RecentFiles::Save() const {
  const auto settings = OpenSettings(m_iniPath);
  // Writing an array sets only the entries it is given. Going from ten paths to three without this
  // would leave the old entries 4 to 10 in the settings.
  settings->remove(QString::fromLatin1(kSection));
  settings->beginWriteArray(QString::fromLatin1(kSection), static_cast<int>(m_paths.size()));
  for (std::size_t i = 0; i < m_paths.size(); ++i) {
    settings->setArrayIndex(static_cast<int>(i));
    settings->setValue(QString::fromLatin1(kEntry), QByteArray::fromStdString(m_paths[i]));
  }
  settings->endArray();
  settings->sync();
}

void RecentFiles::Add(const std::string& path) {
  if (path.empty()) return;
  std::erase(m_paths, path);
  m_paths.insert(m_paths.begin(), path);
  // Only a path not held before can bring the size to eleven; the last path, the oldest, then
  // drops off.
  if (m_paths.size() > kMax) m_paths.resize(kMax);
  Save();
}

void RecentFiles::Remove(const std::string& path) {
  if (std::erase(m_paths, path) > 0) Save();
}

QString RecentFiles::ItemText(std::size_t index, const std::string& path) {
  QString shown = QFile::decodeName(QByteArray::fromStdString(path));
  // Done before the number is joined on, so that its own mnemonic mark stays single: index 0 with
  // "/a&b" gives "&1 /a&&b".
  shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
  // The first nine are reached by their digit; the tenth by 1 0's 0.
  const QString number = index < 9 ? QStringLiteral("&%1").arg(index + 1) : QStringLiteral("1&0");
  return number + QLatin1Char(' ') + shown;
}

}  // namespace vobix
