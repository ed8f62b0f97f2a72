#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/export_image.h"

// File > Save As... and Edit > Copy, whatever the window: the current note's
// first bitmap leaves the viewer unchanged, as a .bmp or PNG file or on the
// clipboard. The dialog and the clipboard sit behind small interfaces that
// each window implements (and tests stand in for).

namespace vobix {

class CVobixBitmap;
class CVobixNote;
class MessageSink;

// "Vobix!_%d.bmp" with the note's position counted from 1.
[[nodiscard]] std::string DefaultBitmapFileName(int noteIndex);

// True when the file name at the end of path carries an extension and it is
// neither "bmp" nor "png", in any mix of case.
[[nodiscard]] bool HasOtherExtension(std::string_view path);

// The format a saved file's name asks for: its extension when it has one
// ("bmp" or "png" in any mix of case), else `chosen`, the dialog's filter.
[[nodiscard]] ExportFormat SaveFormatOf(std::string_view path, ExportFormat chosen);

// The first bitmap element of the note on show, or null when there is no note
// on show (note is null) or it holds no bitmap.
[[nodiscard]] const CVobixBitmap* CurrentNoteBitmap(const CVobixNote* note);

// ---- Save As ----------------------------------------------------------------

class SaveFileDialog {
 public:
  virtual ~SaveFileDialog() = default;
  // Asks the user for the file to write, suggesting defaultName. Returns the
  // full path chosen, or nullopt when the user cancels.
  virtual std::optional<std::string> AskSavePath(const std::string& defaultName) = 0;
  // The file type the user chose in the dialog, which decides the format of
  // a name typed without an extension.
  [[nodiscard]] virtual ExportFormat ChosenFormat() const { return ExportFormat::kBmp; }
};

// OnFileSaveBitmap: with a bitmap on the note on show (null for none), asks
// for a file and writes the bitmap there, as a .bmp file or as the PNG file
// vobix-export --format png writes; noteIndex, the note's place counted from
// 0, names the suggested file. Silent when there is nothing to save or the
// user cancels; a name with another extension is refused with a message.
void SaveCurrentNoteBitmap(const CVobixNote* note, int noteIndex, SaveFileDialog& dialog,
                           MessageSink& messages);

// ---- Copy -------------------------------------------------------------------

inline constexpr char kBmpMimeType[] = "image/bmp";
inline constexpr char kPngMimeType[] = "image/png";

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual bool Open() = 0;
  virtual bool Empty() = 0;
  // Hands the bitmap over, as the bytes of a .bmp file and of a PNG file
  // (empty when none could be made). False when refused.
  virtual bool SetBitmap(const std::vector<std::uint8_t>& bmpFileBytes,
                         const std::vector<std::uint8_t>& pngFileBytes) = 0;
  virtual void Close() = 0;
};

// OnEditCopy: puts the first bitmap of the note on show (null for none) on
// the clipboard. Silent when there is nothing to copy; clipboard failures are
// shown.
void CopyCurrentNoteBitmap(const CVobixNote* note, Clipboard& clipboard, MessageSink& messages);

}  // namespace vobix
