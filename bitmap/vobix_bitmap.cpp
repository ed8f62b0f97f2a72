#include "bitmap/vobix_bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bitmap/palettes.h"
#include "bitmap/rle.h"

namespace vobix {
namespace {

// Handheld bitmap header (payload bytes 0-15, big-endian).
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kOffWidth = 0;
constexpr std::size_t kOffHeight = 2;
constexpr std::size_t kOffRowLength = 4;
constexpr std::size_t kOffFlags = 6;
constexpr std::size_t kOffCompression = 13;
constexpr std::size_t kOffColourCount = 16;  // present with kFlagHasColourTable
constexpr std::size_t kColourTableStart = 18;
constexpr std::uint16_t kFlagHasColourTable = 0x4000;
constexpr std::uint8_t kCompressionRle = 1;

std::uint16_t u16BE(std::span<const std::uint8_t> p, std::size_t off) {
  return static_cast<std::uint16_t>(p[off] << 8 | p[off + 1]);
}

// The geometry of a payload that passed the refusal checks.
struct Geometry {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::size_t rowLength = 0;     // handheld row length
  std::size_t dibRowLength = 0;  // width x depth bits rounded up to 4 bytes
  std::size_t imageSize = 0;     // handheld image: rowLength x height
  std::size_t dibSize = 0;       // converted buffer: dibRowLength x height
};

bool readGeometry(std::span<const std::uint8_t> payload, int depth, Geometry* g) {
  if (payload.size() < kHeaderSize) return false;
  g->width = static_cast<std::int16_t>(u16BE(payload, kOffWidth));
  g->height = static_cast<std::int16_t>(u16BE(payload, kOffHeight));
  const std::uint64_t rowLength = u16BE(payload, kOffRowLength);
  if (g->width <= 0 || g->height <= 0 || rowLength == 0) return false;
  // Every factor is below 2^16, so neither product can wrap in 64 bits.
  const std::uint64_t dibRow = DibRowLength(g->width, depth);
  const std::uint64_t rows = static_cast<std::uint64_t>(g->height);
  if (rowLength * rows > CVobixBitmap::kMaxImageBytes) return false;
  if (dibRow * rows > CVobixBitmap::kMaxImageBytes) return false;
  g->rowLength = static_cast<std::size_t>(rowLength);
  g->dibRowLength = static_cast<std::size_t>(dibRow);
  g->imageSize = static_cast<std::size_t>(rowLength * rows);
  g->dibSize = static_cast<std::size_t>(dibRow * rows);
  return true;
}

// Builds the info block; *pixelStart receives the payload offset of the pixel
// data (18 + 4n with a colour table, else 16).
std::unique_ptr<BITMAPINFO> makeInfo(std::span<const std::uint8_t> payload, int depth,
                                     const Geometry& g, std::size_t* pixelStart) {
  auto info = std::make_unique<BITMAPINFO>();
  const bool hasTable = (u16BE(payload, kOffFlags) & kFlagHasColourTable) != 0;
  std::size_t n = 0;
  if (hasTable) {
    // A count that is not wholly inside the payload counts as 0.
    if (payload.size() >= kOffColourCount + 2) n = u16BE(payload, kOffColourCount);
    // Only the entries that are whole in the payload are kept; those cut off
    // by its end are black wherever the table is used (SerializeInfo, the
    // renderer). Keeping all n would let a count of 65535 in an 18-byte
    // payload take 256 KB per bitmap: memory out of all proportion to the file.
    const std::size_t whole =
        payload.size() > kColourTableStart ? (payload.size() - kColourTableStart) / 4 : 0;
    info->bmiColors.resize(std::min(n, whole));
    for (std::size_t i = 0; i < info->bmiColors.size(); ++i) {
      const std::size_t at = kColourTableStart + 4 * i;
      // Byte 0 of an entry is its index, not read: entries go in table order.
      info->bmiColors[i] = RGBQUAD{payload[at + 3], payload[at + 2], payload[at + 1], 0};
    }
    *pixelStart = kColourTableStart + 4 * n;
  } else {
    const std::span<const RgbTriple> palette = DefaultPalette(depth);
    n = std::size_t{1} << depth;
    info->bmiColors.resize(n);
    for (std::size_t i = 0; i < n && i < palette.size(); ++i) {
      info->bmiColors[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
    }
    *pixelStart = kHeaderSize;
  }
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = 40;
  h.biWidth = g.width;
  h.biHeight = g.height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<std::uint16_t>(depth);
  h.biCompression = 0;
  h.biSizeImage = static_cast<std::uint32_t>(g.dibSize);
  h.biXPelsPerMeter = 0;
  h.biYPelsPerMeter = 0;
  h.biClrUsed = static_cast<std::uint32_t>(n);
  h.biClrImportant = static_cast<std::uint32_t>(n);
  return info;
}

PixelBuffer allocatePixels(std::size_t size, bool zeroFilled) {
  void* p = zeroFilled ? std::calloc(size, 1) : std::malloc(size);
  return PixelBuffer(static_cast<std::uint8_t*>(p));
}

// Copies handheld rows 0..rows-1 (top first) of `image` into the bottom-up
// buffer, each row keeping its first min(rowLength, dibRowLength) bytes. The
// bytes that `image` lacks, and the rest of each row, are left as they are.
void copyRowsBottomUp(std::span<const std::uint8_t> image, std::size_t rows, const Geometry& g,
                      std::uint8_t* bits) {
  const std::size_t keep = std::min(g.rowLength, g.dibRowLength);
  for (std::size_t i = 0; i < rows; ++i) {
    const std::size_t from = i * g.rowLength;
    if (from >= image.size()) break;
    const std::size_t n = std::min(keep, image.size() - from);
    std::memcpy(bits + (static_cast<std::size_t>(g.height) - 1 - i) * g.dibRowLength,
                image.data() + from, n);
  }
}

PixelBuffer convertPlain(std::span<const std::uint8_t> pixels, const Geometry& g) {
  const std::size_t rows = static_cast<std::size_t>(g.height);
  // When every byte is overwritten the buffer need not be cleared first.
  const bool covered = g.rowLength == g.dibRowLength && pixels.size() >= g.imageSize;
  PixelBuffer bits = allocatePixels(g.dibSize, !covered);
  if (!bits) return bits;
  copyRowsBottomUp(pixels.first(std::min(pixels.size(), g.imageSize)), rows, g, bits.get());
  return bits;
}

PixelBuffer convertRle(std::span<const std::uint8_t> stream, const Geometry& g,
                       MessageSink& messages) {
  const std::size_t rows = static_cast<std::size_t>(g.height);
  if (g.rowLength == g.dibRowLength) {
    // Decode straight into the buffer, then flip. Rows past the last one the
    // runs reached are still zero and need no exchange.
    PixelBuffer bits = allocatePixels(g.dibSize, true);
    if (!bits) return bits;
    const std::size_t written =
        expandRle(std::span<std::uint8_t>(bits.get(), g.imageSize), stream, messages);
    const std::size_t rowsWritten = (written + g.rowLength - 1) / g.rowLength;
    for (std::size_t i = 0, j = rows - 1; i < j && i < rowsWritten; ++i, --j) {
      SwapRows(bits.get() + i * g.rowLength, bits.get() + j * g.rowLength, g.rowLength);
    }
    return bits;
  }
  // The runs expand over the handheld image; re-packing and the flip follow.
  PixelBuffer image = allocatePixels(g.imageSize, true);
  if (!image) return image;
  const std::size_t written =
      expandRle(std::span<std::uint8_t>(image.get(), g.imageSize), stream, messages);
  PixelBuffer bits = allocatePixels(g.dibSize, true);
  if (!bits) return bits;
  copyRowsBottomUp(std::span<const std::uint8_t>(image.get(), written), rows, g, bits.get());
  return bits;
}

}  // namespace

void PixelBufferDeleter::operator()(std::uint8_t* p) noexcept {
  if (owner) {
    owner.reset();
  } else {
    std::free(p);
  }
}

std::unique_ptr<CVobixBitmap> CVobixBitmap::Create(std::uint8_t x, std::uint8_t y,
                                                   std::uint8_t width, std::uint8_t height,
                                                   std::uint8_t depth,
                                                   std::span<const std::uint8_t> payload,
                                                   MessageSink& messages) {
  return createBitmap(x, y, width, height, depth, payload, nullptr, nullptr, messages);
}

std::unique_ptr<CVobixBitmap> CVobixBitmap::CreateInPlace(
    std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height, std::uint8_t depth,
    std::span<std::uint8_t> payload, const std::shared_ptr<const std::uint8_t[]>& owner,
    MessageSink& messages) {
  return createBitmap(x, y, width, height, depth, payload, owner ? payload.data() : nullptr,
                      owner, messages);
}

// `writable` is the payload's first byte when the payload may be converted in
// place (it lies in `owner`'s buffer), else null.
std::unique_ptr<CVobixBitmap> CVobixBitmap::createBitmap(
    std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height, std::uint8_t depth,
    std::span<const std::uint8_t> payload, std::uint8_t* writable,
    const std::shared_ptr<const std::uint8_t[]>& owner, MessageSink& messages) {
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return nullptr;
  Geometry g;
  if (!readGeometry(payload, depth, &g)) return nullptr;

  std::unique_ptr<CVobixBitmap> bitmap(new CVobixBitmap());
  bitmap->m_x = x;
  bitmap->m_y = y;
  bitmap->m_width = width;
  bitmap->m_height = height;
  bitmap->m_depth = depth;

  std::size_t pixelStart = 0;
  bitmap->m_pInfo = makeInfo(payload, depth, g, &pixelStart);
  const std::span<const std::uint8_t> pixels =
      pixelStart < payload.size() ? payload.subspan(pixelStart) : std::span<const std::uint8_t>();
  if (payload[kOffCompression] == kCompressionRle) {
    bitmap->m_pBits = convertRle(pixels, g, messages);
  } else if (writable != nullptr && g.rowLength == g.dibRowLength &&
             pixels.size() >= g.imageSize) {
    // The rows are the DIB's rows already, top first: flipping them where
    // they lie makes the pixel buffer. Only here is the payload written to.
    std::uint8_t* rows = writable + pixelStart;
    FlipRows(rows, static_cast<std::size_t>(g.height), g.rowLength);
    bitmap->m_pBits = PixelBuffer(rows, PixelBufferDeleter{owner});
  } else {
    bitmap->m_pBits = convertPlain(pixels, g);
  }
  if (!bitmap->m_pBits) return nullptr;
  return bitmap;
}

}  // namespace vobix
