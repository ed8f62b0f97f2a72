// libFuzzer target: one bitmap element through the conversion. Byte 0 picks
// the depth (1, 2, 4, 8 by its low two bits), bytes 1 to 4 are the element's
// x, y, width and height, the rest is the payload.

#include <cstddef>
#include <cstdint>
#include <span>

#include "bitmap/export_image.h"
#include "bitmap/vobix_bitmap.h"
#include "platform/message_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  constexpr std::uint8_t kDepths[] = {1, 2, 4, 8};
  const std::uint8_t depth = kDepths[data[0] & 3];
  vobix::NullMessageSink sink;
  auto bitmap = vobix::CVobixBitmap::Create(data[1], data[2], data[3], data[4], depth,
                                            std::span<const std::uint8_t>(data + 5, size - 5), sink);
  if (bitmap) {
    const vobix::HeldDib held = bitmap->Hold();
    // Touch every byte the consumers read: the info block and the pixels, in
    // the form they leave the program (a 2-bit DIB widened to 4 bits).
    const auto packed = bitmap->PackedDibBytes();
    const vobix::ExportDib exported = vobix::MakeExportDib(
        *held.info(), held.pixels());
    if (packed.size() != exported.info.InfoSize() + exported.pixels.size()) __builtin_trap();
  }
  return 0;
}
