#include "ui/note_export.h"

#include <QByteArray>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>

namespace vobix {

namespace {

// The file dialog, held back from accepting a name in a folder that does not
// exist: the .bmp writer creates the file but never a folder.
class ExistingFolderFileDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
      const QFileInfo chosen(files.first());
      if (!chosen.isDir() && !chosen.absoluteDir().exists()) {
        QMessageBox::warning(this, windowTitle(),
                             tr("The folder %1 does not exist.")
                                 .arg(QDir::toNativeSeparators(chosen.absolutePath())));
        return;
      }
    }
    QFileDialog::accept();
  }
};

}  // namespace

std::optional<std::string> QtSaveFileDialog::AskSavePath(const std::string& defaultName) {
  const QString bmpFilter = QString::fromLatin1(kBmpFilter);
  const QString pngFilter = QString::fromLatin1(kPngFilter);
  ExistingFolderFileDialog dialog(parent_, QString(), QString(), bmpFilter + QStringLiteral(";;") + pngFilter);
  // Qt's own dialog on every desktop, so that the suffix, the overwrite
  // question and the folder check behave the same everywhere.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("bmp"));
  // A name typed without an extension takes the chosen filter's.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, pngFilter](const QString& filter) {
    dialog.setDefaultSuffix(filter == pngFilter ? QStringLiteral("png") : QStringLiteral("bmp"));
  });
  dialog.selectFile(QString::fromStdString(defaultName));
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  chosen_ = dialog.selectedNameFilter() == pngFilter ? ExportFormat::kPng : ExportFormat::kBmp;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.first().isEmpty()) {
    return std::nullopt;
  }
  return QFile::encodeName(files.first()).toStdString();
}

bool QtClipboard::Open() {
  open_ = QGuiApplication::instance() != nullptr && QGuiApplication::clipboard() != nullptr;
  return open_;
}

bool QtClipboard::Empty() {
  if (!open_) {
    return false;
  }
  QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
  return true;
}

bool QtClipboard::SetBitmap(const std::vector<std::uint8_t>& bmpFileBytes,
                            const std::vector<std::uint8_t>& pngFileBytes) {
  if (!open_ || bmpFileBytes.empty()) {
    return false;
  }
  const QByteArray bmp(reinterpret_cast<const char*>(bmpFileBytes.data()),
                       static_cast<qsizetype>(bmpFileBytes.size()));
  const QByteArray png(reinterpret_cast<const char*>(pngFileBytes.data()),
                       static_cast<qsizetype>(pngFileBytes.size()));
  auto* mime = new QMimeData;
  // Explicit bytes are served as they are; from the image alone Qt would
  // serve a .bmp and a PNG of its own making.
  mime->setData(QString::fromLatin1(kBmpMimeType), bmp);
  QImage image;
  if (!png.isEmpty()) {
    mime->setData(QString::fromLatin1(kPngMimeType), png);
    image.loadFromData(png, "PNG");
  }
  if (image.isNull()) {
    image.loadFromData(bmp, "BMP");
  }
  if (!image.isNull()) {
    mime->setImageData(image);
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setMimeData(mime, QClipboard::Clipboard);  // the clipboard owns mime now
  const QMimeData* held = clipboard->mimeData(QClipboard::Clipboard);
  return held != nullptr && held->data(QString::fromLatin1(kBmpMimeType)) == bmp;
}

void QtClipboard::Close() { open_ = false; }

}  // namespace vobix
