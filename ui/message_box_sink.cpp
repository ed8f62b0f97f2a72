#include "ui/message_box_sink.h"

#include <QMessageBox>
#include <QString>

#include "ui/commands.h"

namespace vobix {

void MessageBoxSink::Show(std::string_view text) {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kAppTitle),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                  QMessageBox::Ok, m_parent.data());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace vobix
