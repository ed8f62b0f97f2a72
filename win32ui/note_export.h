#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/note_export.h"

// The Win32 window's save dialog and clipboard for File > Save As... and
// Edit > Copy (app/note_export.h).

namespace vobix::win32ui {

// The common Save As dialog: the filters "Bitmaps (*.bmp)" and
// "PNG images (*.png)", a question before an existing file is replaced,
// only an existing folder accepted, no read-only box.
class Win32SaveFileDialog final : public SaveFileDialog {
 public:
  explicit Win32SaveFileDialog(HWND owner) : owner_(owner) {}
  std::optional<std::string> AskSavePath(const std::string& defaultName) override;
  [[nodiscard]] ExportFormat ChosenFormat() const override { return chosen_; }

 private:
  HWND owner_;
  ExportFormat chosen_ = ExportFormat::kBmp;
};

// The name of the clipboard format the PNG goes on as, beside CF_DIB.
inline constexpr wchar_t kPngClipboardFormat[] = L"PNG";

// The system's clipboard, opened for the frame: the bitmap goes on as
// CF_DIB (the .bmp file's bytes without their 14-byte file header: the
// packed DIB) and as the registered format "PNG".
class Win32Clipboard final : public Clipboard {
 public:
  explicit Win32Clipboard(HWND owner) : owner_(owner) {}
  ~Win32Clipboard() override;
  Win32Clipboard(const Win32Clipboard&) = delete;
  Win32Clipboard& operator=(const Win32Clipboard&) = delete;

  bool Open() override;
  bool Empty() override;
  bool SetBitmap(const std::vector<std::uint8_t>& bmpFileBytes,
                 const std::vector<std::uint8_t>& pngFileBytes) override;
  void Close() override;

 private:
  HWND owner_;
  bool open_ = false;
};

}  // namespace vobix::win32ui
