/*
 * Builds a read-only table from KeysAndMouseLines() and sizes it to its contents: the rows go in
 * first, the column widths are fitted to them, and the minimum size is then added up from those
 * widths.
 */
#include "ui/keys_dlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/commands.h"

namespace vobix {

CKeysDlg::CKeysDlg(QWidget* parent, bool userList) : QDialog(parent) {
  setObjectName(QStringLiteral("CKeysDlg"));
  setWindowTitle(QStringLiteral("Keys and Mouse"));

  m_list = new QTreeWidget(this);
  m_list->setObjectName(QStringLiteral("keysList"));
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::NoSelection);
  // The list takes no keyboard focus, so Enter and Escape act on the dialog and its Close button.
  m_list->setFocusPolicy(Qt::NoFocus);
  m_list->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Keys"), QStringLiteral("Mouse")});
  for (const KeysLine& line : KeysAndMouseLines()) {
    // Each item is owned by the tree given as its parent, which deletes it.
    new QTreeWidgetItem(m_list, {QString::fromStdString(line.command), QString::fromStdString(line.keys),
                                 QString::fromStdString(line.mouse)});
  }
  if (userList) {
    // Alt+U puts the keys in the list; there the arrow keys choose a user.
    new QTreeWidgetItem(m_list, {QString::fromUtf8(kChooseUserLine[0]), QString::fromUtf8(kChooseUserLine[1]),
                                 QString::fromUtf8(kChooseUserLine[2])});
  }
  for (int column = 0; column < m_list->columnCount(); ++column) m_list->resizeColumnToContents(column);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setDefault(true);
  // Close has the reject role, so its click emits rejected, not accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addWidget(buttons);

  // Wide and tall enough for every row without a scroll bar.
  int width = 2 * m_list->frameWidth() + 24;
  for (int column = 0; column < m_list->columnCount(); ++column) width += m_list->columnWidth(column);
  const int rows = m_list->topLevelItemCount();
  // The first row's height stands for all rows; with 20 rows of 18 pixels, a 24-pixel header and a
  // 1-pixel frame, the minimum height is 24 + 360 + 2 + 4 = 390.
  const int rowHeight = rows > 0 ? m_list->sizeHintForRow(0) : 0;
  m_list->setMinimumSize(width,
                         m_list->header()->sizeHint().height() + rows * rowHeight + 2 * m_list->frameWidth() + 4);
}

}  // namespace vobix
