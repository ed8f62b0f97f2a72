#include "bitmap/vobix_bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bitmap/palettes.h"
#include "bitmap/rle.h"
#include "platform/message_sink.h"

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

// The colour count the info block declares: the payload's own table's count
// (0 when the count is cut off), else 2^depth.
std::size_t colourCount(std::span<const std::uint8_t> payload, int depth) {
  const bool hasTable = (u16BE(payload, kOffFlags) & kFlagHasColourTable) != 0;
  if (!hasTable) return std::size_t{1} << depth;
  return payload.size() >= kOffColourCount + 2 ? u16BE(payload, kOffColourCount) : 0;
}

BITMAPINFOHEADER makeHeader(const Geometry& g, int depth, std::size_t n) {
  BITMAPINFOHEADER h;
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
  return h;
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
  info->bmiHeader = makeHeader(g, depth, colourCount(payload, depth));
  return info;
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
  PixelBuffer bits = AllocatePixels(g.dibSize, !covered);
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
    PixelBuffer bits = AllocatePixels(g.dibSize, true);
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
  PixelBuffer image = AllocatePixels(g.imageSize, true);
  if (!image) return image;
  const std::size_t written =
      expandRle(std::span<std::uint8_t>(image.get(), g.imageSize), stream, messages);
  PixelBuffer bits = AllocatePixels(g.dibSize, true);
  if (!bits) return bits;
  copyRowsBottomUp(std::span<const std::uint8_t>(image.get(), written), rows, g, bits.get());
  return bits;
}

// Where the pixel data start: after the colour table when the payload has
// one (its declared count, whatever of it is there), else after the header.
std::size_t pixelStartOf(std::span<const std::uint8_t> payload) {
  if ((u16BE(payload, kOffFlags) & kFlagHasColourTable) == 0) return kHeaderSize;
  const std::size_t n = payload.size() >= kOffColourCount + 2 ? u16BE(payload, kOffColourCount) : 0;
  return kColourTableStart + 4 * n;
}

std::span<const std::uint8_t> pixelData(std::span<const std::uint8_t> payload, std::size_t start) {
  return start < payload.size() ? payload.subspan(start) : std::span<const std::uint8_t>();
}

}  // namespace

std::unique_ptr<CVobixBitmap> CVobixBitmap::Create(std::uint8_t x, std::uint8_t y,
                                                   std::uint8_t width, std::uint8_t height,
                                                   std::uint8_t depth,
                                                   std::span<const std::uint8_t> payload,
                                                   MessageSink& messages) {
  const std::shared_ptr<BitmapSource> source = BitmapSource::Copy(payload);
  if (!source) return nullptr;
  return createBitmap(x, y, width, height, depth, source->bytes(), source, messages);
}

std::unique_ptr<CVobixBitmap> CVobixBitmap::CreateInSource(
    std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height, std::uint8_t depth,
    std::span<const std::uint8_t> payload, const std::shared_ptr<BitmapSource>& source,
    MessageSink& messages) {
  return createBitmap(x, y, width, height, depth, payload, source, messages);
}

std::unique_ptr<CVobixBitmap> CVobixBitmap::createBitmap(
    std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height, std::uint8_t depth,
    std::span<const std::uint8_t> payload, const std::shared_ptr<BitmapSource>& source,
    MessageSink& messages) {
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return nullptr;
  if (!source || payload.size() > UINT32_MAX) return nullptr;
  const std::span<const std::uint8_t> all = source->bytes();
  if (payload.data() < all.data() || payload.data() + payload.size() > all.data() + all.size()) {
    return nullptr;
  }
  Geometry g;
  if (!readGeometry(payload, depth, &g)) return nullptr;

  std::unique_ptr<CVobixBitmap> bitmap(new CVobixBitmap());
  bitmap->m_x = x;
  bitmap->m_y = y;
  bitmap->m_width = width;
  bitmap->m_height = height;
  bitmap->m_depth = depth;
  bitmap->source_ = source;
  bitmap->payloadOffset_ = static_cast<std::size_t>(payload.data() - all.data());
  bitmap->payloadSize_ = static_cast<std::uint32_t>(payload.size());
  bitmap->dibWidth_ = static_cast<std::int16_t>(g.width);
  bitmap->dibHeight_ = static_cast<std::int16_t>(g.height);
  bitmap->colours_ = static_cast<std::uint16_t>(colourCount(payload, depth));
  // The run-length stream is run through now, writing nothing, so that its
  // messages come while the notes load; the conversion runs it again
  // silently when the pixels are asked for.
  if (payload[kOffCompression] == kCompressionRle) {
    CheckRle(pixelData(payload, pixelStartOf(payload)), g.imageSize, messages);
  }
  return bitmap;
}

CVobixBitmap::~CVobixBitmap() {
  if (source_) source_->cache().Drop(this);
}

void CVobixBitmap::ReleaseDib() const {
  if (source_) source_->cache().Drop(this);
}

std::span<const std::uint8_t> CVobixBitmap::payload() const {
  return source_->bytes().subspan(payloadOffset_, payloadSize_);
}

std::shared_ptr<ConvertedDib> CVobixBitmap::info() const {
  if (!source_) return nullptr;
  DibCache& cache = source_->cache();
  std::shared_ptr<ConvertedDib> dib = cache.Touch(this);
  if (!dib->info) {
    Geometry g;
    if (!readGeometry(payload(), m_depth, &g)) return nullptr;
    std::size_t pixelStart = 0;
    dib->info = makeInfo(payload(), m_depth, g, &pixelStart);
    dib->bytes += sizeof(BITMAPINFO) + dib->info->bmiColors.size() * sizeof(RGBQUAD);
    cache.Trim(this);
  }
  return dib;
}

HeldDib CVobixBitmap::HoldInfo() const { return HeldDib(info()); }

HeldDib CVobixBitmap::Hold() const {
  std::shared_ptr<ConvertedDib> dib = info();
  if (dib == nullptr || dib->bits) return HeldDib(std::move(dib));
  const std::span<const std::uint8_t> bytes = payload();
  Geometry g;
  if (!readGeometry(bytes, m_depth, &g)) return HeldDib();
  const std::span<const std::uint8_t> pixels = pixelData(bytes, pixelStartOf(bytes));
  if (bytes[kOffCompression] == kCompressionRle) {
    // Its messages were shown when the bitmap was made.
    NullMessageSink quiet;
    dib->bits = convertRle(pixels, g, quiet);
  } else {
    dib->bits = convertPlain(pixels, g);
  }
  if (dib->bits) {
    dib->bytes += g.dibSize;
    source_->cache().Trim(this);
  }
  return HeldDib(std::move(dib));
}

std::span<const std::uint8_t> HeldDib::pixels() const {
  if (info() == nullptr || bits() == nullptr) return {};
  return {bits(), info()->bmiHeader.biSizeImage};
}

BITMAPINFOHEADER CVobixBitmap::Header() const {
  if (!source_) return BITMAPINFOHEADER{};
  Geometry g;
  g.width = dibWidth_;
  g.height = dibHeight_;
  g.dibSize = static_cast<std::size_t>(DibRowLength(g.width, m_depth)) * static_cast<std::size_t>(g.height);
  return makeHeader(g, m_depth, colours_);
}

}  // namespace vobix
