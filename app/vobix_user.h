#pragma once

#include <string>

namespace vobix {

// One handheld user who has a note database file.
class CVobixUser {
 public:
  CVobixUser() = default;
  virtual ~CVobixUser() = default;

  void SetName(std::string name) { m_strName = std::move(name); }
  void SetFilePath(std::string path) { m_strFilePath = std::move(path); }
  [[nodiscard]] std::string GetName() const { return m_strName; }
  [[nodiscard]] std::string GetFilePath() const { return m_strFilePath; }

  std::string m_strName;
  std::string m_strFilePath;
};

}  // namespace vobix
