// The .bmp file and packed-DIB forms of a converted bitmap, and WriteBmp.

#include <span>
#include <string>
#include <vector>

#include "bitmap/export_image.h"
#include "bitmap/vobix_bitmap.h"
#include "platform/careful_save.h"

namespace vobix {

std::vector<std::uint8_t> CVobixBitmap::BmpFileBytes() const {
  // The .bmp file is the export file at scale 1.
  std::vector<std::uint8_t> out;
  std::string error;
  // The error text is dropped here, so an empty vector is the caller's only sign of failure.
  if (!ExportFileBytes(ExportFormat::kBmp, 1, &out, &error)) out.clear();
  return out;
}

std::vector<std::uint8_t> CVobixBitmap::PackedDibBytes() const {
  std::vector<std::uint8_t> out;
  // Must stay in scope until the rows are copied: for depths other than 2 bits, dib.pixels points
  // into the held bitmap.
  const HeldDib held = Hold();
  if (held.info() == nullptr) return out;
  const ExportDib dib = MakeExportDib(*held.info(), held.pixels());
  out.reserve(dib.info.InfoSize() + dib.pixels.size());
  SerializeInfo(dib.info, out);
  out.insert(out.end(), dib.pixels.begin(), dib.pixels.end());
  return out;
}

BmpWriteResult CVobixBitmap::WriteBmp(const std::string& path, SaveDurability durability) const {
  BmpWriteResult result;
  // Declared before file so that it outlives it, since the file's rows may point into the held
  // DIB.
  const HeldDib held = Hold();
  ExportFile file;
  std::string error;
  if (held.info() == nullptr ||
      !MakeExportFile(*held.info(), held.pixels(), ExportFormat::kBmp, 1, &file, &error)) {
    return result;
  }
  // Set before saving, so a failed save can be told from a bitmap that could not be converted.
  result.converted = true;
  const auto parts = file.Parts();
  result.save = SaveFileCarefully(path, parts, durability);
  return result;
}

}  // namespace vobix
