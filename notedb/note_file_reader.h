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

  // The shared source; null only when none could be had.
  [[nodiscard]] const std::shared_ptr<BitmapSource>& source() const { return source_; }

 private:
  std::shared_ptr<BitmapSource> source_;
};

}  // namespace vobix
