#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bitmap/dib.h"
#include "bitmap/export_image.h"
#include "platform/careful_save.h"
#include "platform/object.h"

namespace vobix {

class MessageSink;

// Converted pixel buffers come from calloc/malloc: a buffer taken zero-filled
// from the allocator costs no memory for the rows that nothing writes. A
// buffer converted in place inside a loaded file's bytes holds a share of that
// buffer instead, which it drops when it is deleted.
struct PixelBufferDeleter {
  std::shared_ptr<const std::uint8_t[]> owner;
  void operator()(std::uint8_t* p) noexcept;
};
using PixelBuffer = std::unique_ptr<std::uint8_t[], PixelBufferDeleter>;

// A bitmap element of a note: the five bytes of its element header and the
// handheld bitmap of its payload, converted once into a DIB.
class CVobixBitmap final : public CObject {
 public:
  // The payload is refused (null) when it is shorter than its 16-byte header,
  // when its width, height or row length is 0 or negative, or when the
  // handheld image or the converted pixel buffer would exceed kMaxImageBytes.
  // A depth other than 1, 2, 4 or 8 (which the loader never hands over) and a
  // failed allocation refuse it too.
  // Run-length errors are shown on `messages` and do not refuse the bitmap.
  static std::unique_ptr<CVobixBitmap> Create(std::uint8_t x, std::uint8_t y, std::uint8_t width,
                                              std::uint8_t height, std::uint8_t depth,
                                              std::span<const std::uint8_t> payload,
                                              MessageSink& messages);

  // The same over a payload inside a buffer that `owner` keeps alive and that
  // no one reads again: plain rows that already have the DIB row length are
  // flipped where they are and become the pixel buffer, without a copy.
  static std::unique_ptr<CVobixBitmap> CreateInPlace(
      std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height, std::uint8_t depth,
      std::span<std::uint8_t> payload, const std::shared_ptr<const std::uint8_t[]>& owner,
      MessageSink& messages);

  static constexpr std::uint64_t kMaxImageBytes = 16u * 1024u * 1024u;

  // Writes the bitmap as a .bmp file at path, as SaveFileCarefully saves:
  // through a temporary file and a rename where that keeps the file's
  // identity, else in place. Failures are shown on `messages`; returns true
  // when the file was written. kNoFlush leaves flushing to the caller (a
  // batch of files synced once at its end). Like the two byte forms below,
  // it writes the export form of the DIB: a 2-bit DIB as a 4-bit one with the
  // same colours (MakeExportDib).
  bool WriteBmp(const std::string& path, MessageSink& messages,
                SaveDurability durability = SaveDurability::kFlushToDisk) const;

  // The .bmp file's bytes (file header, info block, pixel rows).
  [[nodiscard]] std::vector<std::uint8_t> BmpFileBytes() const;
  // The packed DIB (info block then pixel rows), as the clipboard carries it.
  [[nodiscard]] std::vector<std::uint8_t> PackedDibBytes() const;
  // A .bmp or PNG file of the bitmap enlarged `scale` times (bitmap/export_image.h).
  bool ExportFileBytes(ExportFormat format, int scale, std::vector<std::uint8_t>* out,
                       std::string* error) const;

  std::uint8_t m_x = 0;
  std::uint8_t m_y = 0;
  std::uint8_t m_width = 0;
  std::uint8_t m_height = 0;
  std::uint8_t m_depth = 0;
  std::unique_ptr<BITMAPINFO> m_pInfo;
  PixelBuffer m_pBits;  // m_pInfo->bmiHeader.biSizeImage bytes

 private:
  CVobixBitmap() = default;
  static std::unique_ptr<CVobixBitmap> createBitmap(
      std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height, std::uint8_t depth,
      std::span<const std::uint8_t> payload, std::uint8_t* writable,
      const std::shared_ptr<const std::uint8_t[]>& owner, MessageSink& messages);
};

}  // namespace vobix
