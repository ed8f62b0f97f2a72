#include "ui/message_box_sink.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QString>

#include "ui/commands.h"

namespace vobix {
namespace {

// A warning box that places itself over the middle of the main window once
// its size is final (QMessageBox settles its size in its own showEvent; the
// dialog's own placement runs before that, with a provisional size).
class CentredMessageBox final : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (QWidget* parent = parentWidget()) CentreOver(parent->window());
  }

 private:
  void CentreOver(const QWidget* window) {
    const QRect over = window->frameGeometry();
    QRect box = frameGeometry();
    box.moveCenter(over.center());
    // Kept on the window's screen when the window sits at its edge.
    if (const QScreen* screen = window->screen()) {
      const QRect area = screen->availableGeometry();
      if (box.right() > area.right()) box.moveRight(area.right());
      if (box.bottom() > area.bottom()) box.moveBottom(area.bottom());
      if (box.left() < area.left()) box.moveLeft(area.left());
      if (box.top() < area.top()) box.moveTop(area.top());
    }
    move(box.topLeft());
  }
};

}  // namespace

void MessageBoxSink::Show(std::string_view text) {
  CentredMessageBox box(QMessageBox::Warning, QString::fromUtf8(kAppTitle),
                        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                        QMessageBox::Ok, m_parent.data());
  box.setTextFormat(Qt::PlainText);
  box.exec();
  // Without a window manager nothing hands the focus back to the window the
  // box stood over, and its keys would go nowhere.
  if (m_parent != nullptr && m_parent->isVisible() && QApplication::activeWindow() == nullptr) {
    m_parent->window()->activateWindow();
  }
}

}  // namespace vobix
