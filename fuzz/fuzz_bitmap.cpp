// libFuzzer target: one bitmap element through the conversion. Byte 0 picks
// the depth (1, 2, 4, 8 by its low two bits), bytes 1 to 4 are the element's
// x, y, width and height, the rest is the payload.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "bitmap/dib.h"
#include "bitmap/export_image.h"
#include "bitmap/vobix_bitmap.h"
#include "platform/byte_reader.h"

namespace {

// Images the converter accepts but that are larger than this are passed
// over: they take the same paths as smaller ones, and allocating, clearing,
// copying and freeing up to 16 MiB at every run would cut the runs a second
// to a few hundred. Declared images past the converter's own limit still go
// in, so that its refusal is fuzzed too.
constexpr std::uint64_t kFuzzImageBytes = 256 * 1024;

bool acceptedButLarge(std::span<const std::uint8_t> payload, int depth) {
  if (payload.size() < 16) return false;
  const auto s16 = [&](std::size_t at) { return static_cast<std::int16_t>(vobix::LoadU16BE(payload.data() + at)); };
  const std::int64_t width = s16(0);
  const std::int64_t height = s16(2);
  const std::uint64_t rowLength = static_cast<std::uint16_t>(s16(4));
  if (width <= 0 || height <= 0 || rowLength == 0) return false;
  const std::uint64_t rows = static_cast<std::uint64_t>(height);
  const std::uint64_t largest = std::max(rowLength * rows, vobix::DibRowLength(width, depth) * rows);
  return largest > kFuzzImageBytes && largest <= vobix::CVobixBitmap::kMaxImageBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  constexpr std::uint8_t kDepths[] = {1, 2, 4, 8};
  const std::uint8_t depth = kDepths[data[0] & 3];
  const std::span<const std::uint8_t> payload(data + 5, size - 5);
  if (acceptedButLarge(payload, depth)) return 0;
  auto bitmap = vobix::CVobixBitmap::Create(data[1], data[2], data[3], data[4], depth, payload);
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
