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

#include <cctype>

#include "app/outcome_messages.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_note.h"
#include "platform/careful_save.h"
#include "platform/message_sink.h"

namespace vobix {

namespace {

constexpr char kBadExtension[] = "File not saved, bad file extension";
constexpr char kCannotCreatePng[] = "Failed to create file for png write";
constexpr char kCannotWritePng[] = "Failed to write png file";
constexpr char kCannotOpenClipboard[] = "Cannot open the Clipboard";
constexpr char kCannotEmptyClipboard[] = "Cannot empty the Clipboard";
constexpr char kCannotSetClipboard[] = "Unable to set Clipboard data";

// The extension of the last path component, without its dot; nullopt when
// that name has no dot at all.
std::optional<std::string_view> Extension(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) {
    return std::nullopt;
  }
  return name.substr(dot + 1);
}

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

std::string DefaultBitmapFileName(int noteIndex) {
  return "Vobix!_" + std::to_string(static_cast<long long>(noteIndex) + 1) + ".bmp";
}

namespace {

bool SameLetters(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != lower[i]) return false;
  }
  return true;
}

}  // namespace

bool HasOtherExtension(std::string_view path) {
  const std::optional<std::string_view> extension = Extension(path);
  return extension && !SameLetters(*extension, "bmp") && !SameLetters(*extension, "png");
}

ExportFormat SaveFormatOf(std::string_view path, ExportFormat chosen) {
  const std::optional<std::string_view> extension = Extension(path);
  if (!extension) return chosen;
  return SameLetters(*extension, "png") ? ExportFormat::kPng : ExportFormat::kBmp;
}

const CVobixBitmap* CurrentNoteBitmap(const CVobixNote* note) {
  if (note == nullptr || note->m_elements.empty()) {
    return nullptr;
  }
  const CVobixBitmap* bitmap = note->FirstBitmap();
  if (bitmap == nullptr || bitmap->m_pInfo == nullptr || bitmap->m_pBits == nullptr) {
    return nullptr;
  }
  return bitmap;
}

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

namespace {

// Writes the PNG file vobix-export --format png writes for the bitmap, as a
// careful editor saves; failures are said.
void WritePng(const CVobixBitmap& bitmap, const std::string& path, MessageSink& messages) {
  std::vector<std::uint8_t> png;
  std::string error;
  if (!bitmap.ExportFileBytes(ExportFormat::kPng, 1, &png, &error)) {
    messages.Show(kCannotWritePng);
    return;
  }
  const std::span<const std::uint8_t> parts[] = {png};
  const SaveResult result = SaveFileCarefully(path, parts, SaveDurability::kFlushToDisk);
  if (result.status == SaveResult::Status::kCannotCreate) {
    messages.Show(kCannotCreatePng);
  } else if (result.status != SaveResult::Status::kSaved) {
    messages.Show(kCannotWritePng);
  }
}

}  // namespace

void SaveCurrentNoteBitmap(const CVobixNote* note, int noteIndex, SaveFileDialog& dialog,
                           MessageSink& messages) {
  const std::string defaultName = DefaultBitmapFileName(noteIndex);
  const CVobixBitmap* bitmap = CurrentNoteBitmap(note);
  if (bitmap == nullptr) {
    return;
  }
  // The bitmap is held across the dialog's modal loop; the change watch does
  // not reload while a modal loop runs, so it stays alive.
  std::optional<std::string> path = dialog.AskSavePath(defaultName);
  if (!path || path->empty()) {
    return;
  }
  if (HasOtherExtension(*path)) {
    messages.Show(kBadExtension);
    return;
  }
  // The extension typed decides the format; a name typed without one gets
  // the chosen filter's, as the dialog itself does.
  const ExportFormat format = SaveFormatOf(*path, dialog.ChosenFormat());
  if (!Extension(*path)) {
    *path += format == ExportFormat::kPng ? ".png" : ".bmp";
  }
  if (format == ExportFormat::kPng) {
    WritePng(*bitmap, *path, messages);
    return;
  }
  // A failed save is shown; nothing more is done about it.
  ShowBmpWriteMessages(bitmap->WriteBmp(*path), messages);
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

void CopyCurrentNoteBitmap(const CVobixNote* note, Clipboard& clipboard, MessageSink& messages) {
  const CVobixBitmap* bitmap = CurrentNoteBitmap(note);
  if (bitmap == nullptr) {
    return;
  }
  // Made before the clipboard is touched: should the bytes not come out, the
  // clipboard keeps what it held.
  const std::vector<std::uint8_t> bytes = bitmap->BmpFileBytes();
  if (bytes.empty()) {
    messages.Show(kCannotSetClipboard);
    return;
  }
  // Every depth also goes on as PNG, which every program reads.
  std::vector<std::uint8_t> png;
  std::string pngError;
  if (!bitmap->ExportFileBytes(ExportFormat::kPng, 1, &png, &pngError)) {
    png.clear();
  }
  if (!clipboard.Open()) {
    messages.Show(kCannotOpenClipboard);
    return;
  }
  if (!clipboard.Empty()) {
    messages.Show(kCannotEmptyClipboard);
    clipboard.Close();
    return;
  }
  if (!clipboard.SetBitmap(bytes, png)) {
    messages.Show(kCannotSetClipboard);
  }
  clipboard.Close();
}

}  // namespace vobix
