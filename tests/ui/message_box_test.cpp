// Message boxes sit over the middle of the main window, wherever it is.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/app_strings.h"
#include "ui/message_box_sink.h"

namespace vobix {
namespace {

TEST(MessageBoxSink, CentredOverTheMainWindow) {
  for (const QPoint at : {QPoint(300, 200), QPoint(40, 30)}) {
    QWidget window;
    window.setGeometry(QRect(at, QSize(341, 345)));
    window.show();
    MessageBoxSink sink;
    sink.SetParent(&window);
    QRect box;
    QTimer::singleShot(0, [&] {
      auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (shown == nullptr) return;
      box = shown->frameGeometry();
      shown->button(QMessageBox::Ok)->click();
    });
    // The longest of the start-up messages.
    sink.Show(kNoNotesFound);
    ASSERT_TRUE(box.isValid());
    const QPoint off = box.center() - window.frameGeometry().center();
    EXPECT_LE(std::abs(off.x()), 1) << at.x();
    EXPECT_LE(std::abs(off.y()), 1) << at.y();
  }
}

}  // namespace
}  // namespace vobix
