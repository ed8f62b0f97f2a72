#pragma once

#include <memory>
#include <span>
#include <utility>

#include "bitmap/bitmap_source.h"
#include "platform/byte_reader.h"

namespace vobix {

// A note database file being read: the bounded reader over a source's bytes,
// which the bitmaps read from them share (they are converted from it later).
class NoteFileReader final : public ByteReader {
 public:
  explicit NoteFileReader(std::shared_ptr<BitmapSource> source)
      : ByteReader(source ? source->bytes() : std::span<const std::uint8_t>()),
        source_(std::move(source)) {}

  // A reader over bytes for a report that needs no pixels: the bitmaps read
  // from them keep nothing of them (CVobixBitmap::Describe), so the bytes
  // need to last only while a record is read.
  [[nodiscard]] static NoteFileReader WithoutPixels(std::span<const std::uint8_t> bytes) {
    return NoteFileReader(bytes);
  }

  // The shared source; null only when none could be had.
  [[nodiscard]] const std::shared_ptr<BitmapSource>& source() const { return source_; }
  // Whether the bitmaps keep their pixels (all but WithoutPixels).
  [[nodiscard]] bool keepsPixels() const { return keepsPixels_; }

 private:
  explicit NoteFileReader(std::span<const std::uint8_t> bytes) : ByteReader(bytes), keepsPixels_(false) {}

  std::shared_ptr<BitmapSource> source_;
  bool keepsPixels_ = true;
};

}  // namespace vobix
