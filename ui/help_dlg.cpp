/*
 * Builds the help dialog at a fixed size from template coordinates, with its text made by HelpText
 * from the download address.
 */
#include "ui/help_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "ui/dialog_units.h"

namespace vobix {

CHelpDlg::CHelpDlg(std::string_view downloadAddress, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CHelpDlg"));
  setWindowTitle(QStringLiteral("Help On Vobix! Viewer"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFont(DialogTemplateFont());
  // The font must be set before this line, because the units are measured from it and the
  // positions below depend on them.
  const DialogBaseUnits units = BaseUnitsOf(font());

  // Template order is tab order: the Close button, then the text.
  m_closeButton = new QPushButton(QStringLiteral("Close"), this);
  m_closeButton->setObjectName(QStringLiteral("IDOK"));
  m_closeButton->setGeometry(DialogRect(units, 223, 212, 50, 14));
  m_closeButton->setDefault(true);
  connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);

  m_helpText = new QLabel(this);
  m_helpText->setObjectName(QStringLiteral("IDC_HELP_TEXT"));
  m_helpText->setGeometry(DialogRect(units, 7, 7, 266, 199));
  // Plain text keeps Qt from reading any markup into the text or the address.
  m_helpText->setTextFormat(Qt::PlainText);
  m_helpText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_helpText->setWordWrap(true);
  m_helpText->setText(QString::fromStdString(HelpText(downloadAddress)));

  // The size leaves a margin of 7 units: the button ends at 223 + 50 = 273 of 280 across and at
  // 212 + 14 = 226 of 233 down.
  setFixedSize(DialogUnitsToPixelsX(units, 280), DialogUnitsToPixelsY(units, 233));
  m_closeButton->setFocus(Qt::OtherFocusReason);
}

}  // namespace vobix
