// A drag source for the real-window tests: a small window that, when the
// mouse is pressed on it, drags the local file named on its command line the
// way a file manager does (as text/uri-list, offering copy, move and link).

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource final : public QWidget {
 public:
  explicit DragSource(QString file) : m_file(std::move(file)) {
    setWindowTitle(QStringLiteral("drag source"));
    resize(120, 120);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(m_file)});
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    // What the target took, for the test to check.
    std::printf("%s\n", done == Qt::CopyAction ? "copy" : done == Qt::MoveAction ? "move"
                        : done == Qt::LinkAction ? "link" : "none");
    std::fflush(stdout);
  }

 private:
  QString m_file;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 64;
  DragSource source(QString::fromLocal8Bit(argv[1]));
  // Out of the way of a window at the top left.
  source.move(860, 600);
  source.show();
  return QApplication::exec();
}
