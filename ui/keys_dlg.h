#pragma once

#include <QDialog>

class QTreeWidget;

// Help > Keys and Mouse: every command a key or the mouse reaches, with those
// keys and that mouse action, made from the command table itself.

namespace vobix {

// The row for the user list: command, keys, mouse.
inline constexpr const char* kChooseUserLine[3] = {"Choose a user (For User:)", "Alt+U, then Up, Down, Home, End",
                                                  "Click the For User: list"};

class CKeysDlg final : public QDialog {
  Q_OBJECT

 public:
  // With `userList`, a row for the "For User:" list too.
  explicit CKeysDlg(QWidget* parent = nullptr, bool userList = false);

  // One row per command: its name, its keys, the mouse.
  [[nodiscard]] QTreeWidget* list() const { return m_list; }

 private:
  QTreeWidget* m_list = nullptr;
};

}  // namespace vobix
