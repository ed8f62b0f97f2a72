#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/note_export.h"

// The Qt window's save dialog and clipboard for File > Save As... and
// Edit > Copy (app/note_export.h).

class QWidget;

namespace vobix {

// The save dialog: the filters "Bitmaps (*.bmp)" and "PNG images (*.png)",
// the default suffix that of the filter chosen, a question before an
// existing file is replaced, and only an existing folder accepted.
class QtSaveFileDialog final : public SaveFileDialog {
 public:
  explicit QtSaveFileDialog(QWidget* parent) : parent_(parent) {}
  std::optional<std::string> AskSavePath(const std::string& defaultName) override;
  [[nodiscard]] ExportFormat ChosenFormat() const override { return chosen_; }

  static constexpr char kBmpFilter[] = "Bitmaps (*.bmp)";
  static constexpr char kPngFilter[] = "PNG images (*.png)";

 private:
  QWidget* parent_;
  ExportFormat chosen_ = ExportFormat::kBmp;
};

// The application's clipboard: the bitmap is offered as image/bmp with
// exactly the bytes Save As writes, as image/png, and as an image (whatever
// else the platform derives from it) for programs that take no .bmp.
class QtClipboard final : public Clipboard {
 public:
  bool Open() override;
  bool Empty() override;
  bool SetBitmap(const std::vector<std::uint8_t>& bmpFileBytes,
                 const std::vector<std::uint8_t>& pngFileBytes) override;
  void Close() override;

 private:
  bool open_ = false;
};

}  // namespace vobix
