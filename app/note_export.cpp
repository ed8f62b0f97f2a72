#include "app/note_export.h"

#include <cctype>

#include "app/outcome_messages.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_note.h"
#include "platform/careful_save.h"
#include "platform/message_sink.h"
#include "platform/paths.h"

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
  std::size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  const std::string_view name = path.substr(start);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) {
    return std::nullopt;
  }
  return name.substr(dot + 1);
}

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
    messages.Show(kCannotCreatePng + SaveFailureDetail(path, result));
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
  // A failed save is shown; nothing more is done about it. A file that could
  // not be made says where and why.
  const BmpWriteResult written = bitmap->WriteBmp(*path);
  const std::string detail = SaveFailureDetail(*path, written.save);
  for (const char* text : BmpWriteMessages(written)) messages.Show(text + detail);
}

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
