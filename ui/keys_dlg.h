#pragma once

#include <QDialog>

class QTreeWidget;

// Help > Keys and Mouse: every command a key or the mouse reaches, with those
// keys and that mouse action, made from the command table itself.

namespace vobix {

class CKeysDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit CKeysDlg(QWidget* parent = nullptr);

  // One row per command: its name, its keys, the mouse.
  [[nodiscard]] QTreeWidget* list() const { return m_list; }

 private:
  QTreeWidget* m_list = nullptr;
};

}  // namespace vobix
