#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

// File > Open Recent: the note files last opened by any route (the command
// line, File > Open, the list itself, a drop), newest first, kept in the
// viewer's settings (section "RecentFiles") as the paths' own bytes.

namespace vobix {

class RecentFiles {
 public:
  static constexpr std::size_t kMax = 10;

  // Kept in the settings file at iniPath; empty for the viewer's own
  // settings (organisation "Tarnwick", application "Vobix! Viewer").
  explicit RecentFiles(QString iniPath = {});

  // Newest first.
  [[nodiscard]] const std::vector<std::string>& Paths() const { return m_paths; }
  // Puts path first (once), keeps at most kMax, and saves the list.
  void Add(const std::string& path);
  // Takes path off the list and saves it.
  void Remove(const std::string& path);

  // The text of the list's item at `index` (from 0): "&1 /path/to/file",
  // ampersands in the path shown as they are.
  [[nodiscard]] static QString ItemText(std::size_t index, const std::string& path);

 private:
  void Load();
  void Save() const;

  QString m_iniPath;
  std::vector<std::string> m_paths;
};

}  // namespace vobix
