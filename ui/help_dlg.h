#pragma once

#include <QDialog>
#include <string>
#include <string_view>

#include "app/dialog_texts.h"

class QLabel;
class QPushButton;

// Help > "Help With Vobix! Viewer": one fixed text on what the viewer needs
// and how to restart the HotSync manager, and a Close button.

namespace vobix {

class CHelpDlg final : public QDialog {
  Q_OBJECT

 public:
  // downloadAddress: the page where the HotSync manager can be had.
  explicit CHelpDlg(std::string_view downloadAddress, QWidget* parent = nullptr);

  [[nodiscard]] QLabel* helpTextLabel() const { return m_helpText; }
  [[nodiscard]] QPushButton* closeButton() const { return m_closeButton; }

 private:
  QLabel* m_helpText = nullptr;
  QPushButton* m_closeButton = nullptr;
};

}  // namespace vobix
