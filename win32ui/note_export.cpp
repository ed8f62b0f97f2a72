#include "win32ui/note_export.h"

#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <span>

#include "bitmap/dib.h"
#include "platform/win32/text.h"

namespace vobix::win32ui {

std::optional<std::string> Win32SaveFileDialog::AskSavePath(const std::string& defaultName) {
  std::wstring file(32768, L'\0');
  const std::wstring initial = win32::Widen(defaultName);
  std::memcpy(file.data(), initial.c_str(), (initial.size() + 1) * sizeof(wchar_t));
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner_;
  dialog.lpstrFilter = L"Bitmaps (*.bmp)\0*.bmp\0PNG images (*.png)\0*.png\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  // With a default extension the dialog gives a name typed without one the
  // chosen filter's extension before it looks for an existing file, so that
  // the question before replacing one is asked about the file that will
  // really be written. The working folder stays where it was.
  dialog.lpstrDefExt = L"bmp";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXTENSIONDIFFERENT | OFN_PATHMUSTEXIST | OFN_EXPLORER |
                 OFN_NOCHANGEDIR;
  if (::GetSaveFileNameW(&dialog) == FALSE) return std::nullopt;
  chosen_ = dialog.nFilterIndex == 2 ? ExportFormat::kPng : ExportFormat::kBmp;
  file.resize(file.find(L'\0'));
  if (file.empty()) return std::nullopt;
  return win32::Narrow(file);
}

Win32Clipboard::~Win32Clipboard() { Close(); }

bool Win32Clipboard::Open() {
  open_ = ::OpenClipboard(owner_) != FALSE;
  return open_;
}

bool Win32Clipboard::Empty() { return open_ && ::EmptyClipboard() != FALSE; }

namespace {

// A movable block with the bytes, handed to the clipboard; freed again when
// the clipboard refuses it.
bool PutOnClipboard(UINT format, std::span<const std::uint8_t> bytes) {
  if (format == 0 || bytes.empty()) return false;
  const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (block == nullptr) return false;
  void* memory = ::GlobalLock(block);
  if (memory == nullptr) {
    ::GlobalFree(block);
    return false;
  }
  std::memcpy(memory, bytes.data(), bytes.size());
  ::GlobalUnlock(block);
  if (::SetClipboardData(format, block) == nullptr) {
    ::GlobalFree(block);
    return false;
  }
  return true;
}

}  // namespace

bool Win32Clipboard::SetBitmap(const std::vector<std::uint8_t>& bmpFileBytes,
                               const std::vector<std::uint8_t>& pngFileBytes) {
  if (!open_ || bmpFileBytes.size() <= kBmpFileHeaderSize) return false;
  // The packed DIB: the info block and the pixel rows, without the file header.
  if (!PutOnClipboard(CF_DIB, std::span(bmpFileBytes).subspan(kBmpFileHeaderSize))) return false;
  // The PNG is offered as well; a refusal leaves the DIB on.
  if (!pngFileBytes.empty()) PutOnClipboard(::RegisterClipboardFormatW(kPngClipboardFormat), pngFileBytes);
  return true;
}

void Win32Clipboard::Close() {
  if (open_) ::CloseClipboard();
  open_ = false;
}

}  // namespace vobix::win32ui
