#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <string>

#include "app/dialog_texts.h"

class QLabel;
class QPushButton;

// Help > "About Vobix! Viewer...": name, version, the maker's notice and a
// button that opens the maker's web site in the desktop's browser.

namespace vobix {

// Opens a web address in the user's browser. Returns whether the opener
// started; nothing waits for it.
class BrowserOpener {
 public:
  virtual ~BrowserOpener() = default;
  virtual bool Open(const std::string& address) = 0;
};

// Starts the desktop's opener program (xdg-open unless told otherwise) as a
// detached process with the address as its one argument, never through a
// shell. A program name without a slash is looked up on PATH; when it is not
// there nothing is started.
class DesktopBrowserOpener final : public BrowserOpener {
 public:
  explicit DesktopBrowserOpener(QString program = QStringLiteral("xdg-open"))
      : program_(std::move(program)) {}
  bool Open(const std::string& address) override;

 private:
  QString program_;
};

// " Visit   <host>": the Visit button's caption for the maker's address.
[[nodiscard]] QString VisitButtonText(const std::string& makerSite);

class CAboutDlg final : public QDialog {
  Q_OBJECT

 public:
  // makerSite: the address Visit opens (its host is shown on the button).
  // The opener outlives the dialog. icon: the application icon; none shown
  // when null.
  CAboutDlg(std::string makerSite, BrowserOpener& opener, const QIcon& icon,
            QWidget* parent = nullptr);

  [[nodiscard]] QPushButton* visitButton() const { return m_visitButton; }
  [[nodiscard]] QPushButton* closeButton() const { return m_closeButton; }

 private:
  void OnVisitWeb();

  std::string m_makerSite;
  BrowserOpener& m_opener;
  QPushButton* m_visitButton = nullptr;
  QPushButton* m_closeButton = nullptr;
};

}  // namespace vobix
