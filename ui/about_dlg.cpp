#include "ui/about_dlg.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>

#include "app/dialog_texts.h"
#include "ui/dialog_units.h"
#include "ui/web_addresses.h"

namespace vobix {

bool DesktopBrowserOpener::Open(const std::string& address) {
  QString program = program_;
  if (!program.contains(QLatin1Char('/'))) {
    program = QStandardPaths::findExecutable(program);
  }
  if (program.isEmpty()) {
    return false;
  }
  // The address is one argument of its own: no shell ever sees it.
  return QProcess::startDetached(program, QStringList{QString::fromStdString(address)});
}

QString VisitButtonText(const std::string& makerSite) { return QString::fromStdString(VisitCaption(makerSite)); }

CAboutDlg::CAboutDlg(std::string makerSite, BrowserOpener& opener, const QIcon& icon,
                     QWidget* parent)
    : QDialog(parent), m_makerSite(std::move(makerSite)), m_opener(opener) {
  setObjectName(QStringLiteral("CAboutDlg"));
  setWindowTitle(QString::fromLatin1(kAboutCaption));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFont(DialogTemplateFont());
  const DialogBaseUnits units = BaseUnitsOf(font());

  // Controls in template order, which is also the tab order.
  m_visitButton = new QPushButton(VisitButtonText(m_makerSite), this);
  m_visitButton->setObjectName(QStringLiteral("IDC_VISIT_WEB"));
  m_visitButton->setGeometry(DialogRect(units, 38, 62, 162, 12));
  m_visitButton->setDefault(true);
  connect(m_visitButton, &QPushButton::clicked, this, &CAboutDlg::OnVisitWeb);

  auto* iconLabel = new QLabel(this);
  iconLabel->setObjectName(QStringLiteral("IDR_MAINFRAME"));
  // A static icon shows the icon at its own 32 x 32 size from the control's
  // top-left corner.
  const QRect iconRect = DialogRect(units, 15, 13, 20, 20);
  iconLabel->setGeometry(iconRect.x(), iconRect.y(), 32, 32);
  if (!icon.isNull()) {
    iconLabel->setPixmap(icon.pixmap(32, 32));
  }

  auto* version = new QLabel(QString::fromLatin1(kAboutVersionLine), this);
  version->setObjectName(QStringLiteral("VersionLine"));
  version->setTextFormat(Qt::PlainText);
  version->setGeometry(DialogRect(units, 37, 18, 119, 8));

  auto* notice = new QLabel(QString::fromLatin1(kAboutNotice), this);
  notice->setObjectName(QStringLiteral("NoticeLine"));
  notice->setTextFormat(Qt::PlainText);
  notice->setGeometry(DialogRect(units, 14, 101, 119, 8));

  m_closeButton = new QPushButton(QStringLiteral("Close"), this);
  m_closeButton->setObjectName(QStringLiteral("IDOK"));
  m_closeButton->setGeometry(DialogRect(units, 171, 95, 50, 14));
  connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* invitation = new QLabel(QString::fromLatin1(kAboutInvitation), this);
  invitation->setObjectName(QStringLiteral("Invitation"));
  invitation->setTextFormat(Qt::PlainText);
  invitation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  invitation->setWordWrap(true);
  invitation->setGeometry(DialogRect(units, 40, 37, 161, 23));

  setTabOrder(m_visitButton, m_closeButton);
  setFixedSize(DialogUnitsToPixelsX(units, 235), DialogUnitsToPixelsY(units, 123));
  m_visitButton->setFocus(Qt::OtherFocusReason);
}

void CAboutDlg::OnVisitWeb() {
  // Only a web address is opened: whatever else a setting names is never
  // handed to a program. A refused address, or a missing or failing opener,
  // leaves the box as it is, without a word.
  if (!IsWebAddress(m_makerSite)) return;
  (void)m_opener.Open(m_makerSite);
}

}  // namespace vobix
