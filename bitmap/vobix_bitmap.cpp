#include "bitmap/vobix_bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "bitmap/palettes.h"
#include "bitmap/rle.h"
#include "platform/byte_reader.h"

namespace vobix {
namespace {

// Handheld bitmap header (payload bytes 0-15, big-endian): width, height,
// row length and flags at 0, 2, 4 and 6, the compression type at byte 13.
// With a colour table (flag 0x4000) its 2-byte count follows at 16 and its
// 4-byte entries at 18.
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kOffCompression = 13;
constexpr std::size_t kColourTableStart = 18;
constexpr std::uint16_t kFlagHasColourTable = 0x4000;
constexpr std::uint8_t kCompressionRle = 1;

// The geometry of a payload that passed the refusal checks, and what its
// header says about the rest of it.
struct Geometry {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::size_t rowLength = 0;     // handheld row length
  std::size_t dibRowLength = 0;  // DibRowLength(width, depth)
  std::size_t imageSize = 0;     // handheld image: rowLength x height
  std::size_t dibSize = 0;       // converted buffer: dibRowLength x height
  bool compressed = false;       // a run-length stream follows
  bool hasTable = false;
  // The declared entries of the colour table: 0 when its count is not wholly
  // inside the payload.
  std::size_t colourCount = 0;
  // Where the pixel data start: after the colour table when the payload has
  // one (its declared count, whatever of it is there), else after the header.
  std::size_t pixelStart = kHeaderSize;
};

bool ReadGeometry(std::span<const std::uint8_t> payload, int depth, Geometry* g) {
  ByteReader header(payload);
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t rowLength = 0;
  std::uint16_t flags = 0;
  std::uint8_t compression = 0;
  if (!header.readU16BE(&width) || !header.readU16BE(&height) || !header.readU16BE(&rowLength) ||
      !header.readU16BE(&flags) || !header.skip(kOffCompression - 8) ||
      !header.readU8(&compression) || !header.skip(kHeaderSize - kOffCompression - 1)) {
    return false;
  }
  g->width = static_cast<std::int16_t>(width);
  g->height = static_cast<std::int16_t>(height);
  if (g->width <= 0 || g->height <= 0 || rowLength == 0) return false;
  // Every factor is below 2^16, so neither product can wrap in 64 bits.
  const std::uint64_t dibRow = DibRowLength(g->width, depth);
  const auto rows = static_cast<std::uint64_t>(g->height);
  if (std::uint64_t{rowLength} * rows > CVobixBitmap::kMaxImageBytes) return false;
  if (dibRow * rows > CVobixBitmap::kMaxImageBytes) return false;
  g->rowLength = rowLength;
  g->dibRowLength = static_cast<std::size_t>(dibRow);
  g->imageSize = static_cast<std::size_t>(rowLength * rows);
  g->dibSize = static_cast<std::size_t>(dibRow * rows);
  g->compressed = compression == kCompressionRle;
  g->hasTable = (flags & kFlagHasColourTable) != 0;
  if (g->hasTable) {
    std::uint16_t count = 0;
    if (header.readU16BE(&count)) g->colourCount = count;
    g->pixelStart = kColourTableStart + 4 * g->colourCount;
  }
  return true;
}

// The colour count the info block declares: the payload's own table's count
// (0 when the count is cut off), else 2^depth.
std::size_t ColourCount(const Geometry& g, int depth) {
  return g.hasTable ? g.colourCount : std::size_t{1} << depth;
}

BITMAPINFOHEADER MakeHeader(const Geometry& g, int depth, std::size_t n) {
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

// The payload's own colour table. Only the entries that are whole in the
// payload are kept; those cut off by its end are black wherever the table is
// used (SerializeInfo, the renderer). Keeping all n would let a count of
// 65535 in an 18-byte payload take 256 KB per bitmap: memory out of all
// proportion to the file.
std::vector<RGBQUAD> ReadColourTable(std::span<const std::uint8_t> payload, const Geometry& g) {
  const std::size_t whole =
      payload.size() > kColourTableStart ? (payload.size() - kColourTableStart) / 4 : 0;
  std::vector<RGBQUAD> colours(std::min(g.colourCount, whole));
  ByteReader table(payload);
  (void)table.skip(kColourTableStart);
  for (RGBQUAD& colour : colours) {
    // Byte 0 of an entry is its index, not read: entries go in table order.
    std::span<const std::uint8_t> entry;
    if (!table.readSpan(4, &entry)) break;
    colour = RGBQUAD{entry[3], entry[2], entry[1], 0};
  }
  return colours;
}

// The handheld's default palette for the depth, as a colour table.
std::vector<RGBQUAD> DefaultColourTable(int depth) {
  const std::span<const RgbTriple> palette = DefaultPalette(depth);
  std::vector<RGBQUAD> colours(std::size_t{1} << depth);
  for (std::size_t i = 0; i < colours.size() && i < palette.size(); ++i) {
    colours[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
  }
  return colours;
}

std::unique_ptr<BITMAPINFO> MakeInfo(std::span<const std::uint8_t> payload, int depth,
                                     const Geometry& g) {
  auto info = std::make_unique<BITMAPINFO>();
  info->bmiColors = g.hasTable ? ReadColourTable(payload, g) : DefaultColourTable(depth);
  info->bmiHeader = MakeHeader(g, depth, ColourCount(g, depth));
  return info;
}

// Copies handheld rows 0..rows-1 (top first) of `image` into the bottom-up
// buffer, each row keeping its first min(rowLength, dibRowLength) bytes. The
// bytes that `image` lacks, and the rest of each row, are left as they are.
void CopyRowsBottomUp(std::span<const std::uint8_t> image, std::size_t rows, const Geometry& g,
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

PixelBuffer ConvertPlain(std::span<const std::uint8_t> pixels, const Geometry& g) {
  const std::size_t rows = static_cast<std::size_t>(g.height);
  // When every byte is overwritten the buffer need not be cleared first.
  const bool covered = g.rowLength == g.dibRowLength && pixels.size() >= g.imageSize;
  PixelBuffer bits = AllocatePixels(g.dibSize, !covered);
  if (!bits) return bits;
  CopyRowsBottomUp(pixels.first(std::min(pixels.size(), g.imageSize)), rows, g, bits.get());
  return bits;
}

// The stream's errors do not stop the conversion: the runs before one are
// kept (and the error was shown when the bitmap was made).
PixelBuffer ConvertRle(std::span<const std::uint8_t> stream, const Geometry& g) {
  const std::size_t rows = static_cast<std::size_t>(g.height);
  if (g.rowLength == g.dibRowLength) {
    // Decode straight into the buffer, then flip. Rows past the last one the
    // runs reached are still zero and need no exchange.
    PixelBuffer bits = AllocatePixels(g.dibSize, true);
    if (!bits) return bits;
    const std::size_t written =
        DecodeRle(std::span<std::uint8_t>(bits.get(), g.imageSize), stream).written;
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
      DecodeRle(std::span<std::uint8_t>(image.get(), g.imageSize), stream).written;
  PixelBuffer bits = AllocatePixels(g.dibSize, true);
  if (!bits) return bits;
  CopyRowsBottomUp(std::span<const std::uint8_t>(image.get(), written), rows, g, bits.get());
  return bits;
}

std::span<const std::uint8_t> PixelData(std::span<const std::uint8_t> payload, std::size_t start) {
  return start < payload.size() ? payload.subspan(start) : std::span<const std::uint8_t>();
}

}  // namespace

std::unique_ptr<CVobixBitmap> CVobixBitmap::Create(std::uint8_t x, std::uint8_t y,
                                                   std::uint8_t width, std::uint8_t height,
                                                   std::uint8_t depth,
                                                   std::span<const std::uint8_t> payload) {
  const std::shared_ptr<BitmapSource> source = BitmapSource::Copy(payload);
  if (!source) return nullptr;
  return createBitmap(x, y, width, height, depth, source->bytes(), source);
}

std::unique_ptr<CVobixBitmap> CVobixBitmap::CreateInSource(
    std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height, std::uint8_t depth,
    std::span<const std::uint8_t> payload, const std::shared_ptr<BitmapSource>& source) {
  if (!source) return nullptr;
  return createBitmap(x, y, width, height, depth, payload, source);
}

std::unique_ptr<CVobixBitmap> CVobixBitmap::Describe(std::uint8_t x, std::uint8_t y, std::uint8_t width,
                                                     std::uint8_t height, std::uint8_t depth,
                                                     std::span<const std::uint8_t> payload) {
  return createBitmap(x, y, width, height, depth, payload, nullptr);
}

std::unique_ptr<CVobixBitmap> CVobixBitmap::createBitmap(std::uint8_t x, std::uint8_t y, std::uint8_t width,
                                              std::uint8_t height, std::uint8_t depth,
                                              std::span<const std::uint8_t> payload,
                                              const std::shared_ptr<BitmapSource>& source) {
  // Without a source the bitmap only describes its payload (Describe).
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return nullptr;
  if (payload.size() > UINT32_MAX) return nullptr;
  const std::span<const std::uint8_t> all = source ? source->bytes() : payload;
  if (payload.data() < all.data() || payload.data() + payload.size() > all.data() + all.size()) {
    return nullptr;
  }
  Geometry g;
  if (!ReadGeometry(payload, depth, &g)) return nullptr;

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
  bitmap->colours_ = static_cast<std::uint16_t>(ColourCount(g, depth));
  // The run-length stream is run through now, writing nothing, so that its
  // error is known while the notes load; the conversion runs it again when
  // the pixels are asked for.
  if (g.compressed) bitmap->runs_ = CheckRle(PixelData(payload, g.pixelStart), g.imageSize).end;
  bitmap->storedRowsDrawable_ = !g.compressed && g.rowLength == g.dibRowLength &&
                                PixelData(payload, g.pixelStart).size() >= g.imageSize;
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

std::span<const std::uint8_t> CVobixBitmap::StoredHeader() const {
  if (!source_) return {};
  const std::span<const std::uint8_t> bytes = payload();
  return bytes.first(std::min<std::size_t>(bytes.size(), kColourTableStart));
}

std::shared_ptr<ConvertedDib> CVobixBitmap::info() const {
  if (!source_) return nullptr;
  DibCache& cache = source_->cache();
  std::shared_ptr<ConvertedDib> dib = cache.Touch(this);
  if (!dib->info) {
    Geometry g;
    if (!ReadGeometry(payload(), m_depth, &g)) return nullptr;
    dib->info = MakeInfo(payload(), m_depth, g);
    dib->bytes += sizeof(BITMAPINFO) + dib->info->bmiColors.size() * sizeof(RGBQUAD);
    cache.Trim(this);
  }
  return dib;
}

HeldDib CVobixBitmap::HoldInfo() const { return HeldDib(info()); }

CVobixBitmap::BlockRef::operator bool() const {
  return pixels_ ? owner_->Hold().bits() != nullptr : owner_->HoldInfo().info() != nullptr;
}

HeldDib CVobixBitmap::Hold() const {
  std::shared_ptr<ConvertedDib> dib = info();
  if (dib == nullptr || dib->bits) return HeldDib(std::move(dib));
  const std::span<const std::uint8_t> bytes = payload();
  Geometry g;
  if (!ReadGeometry(bytes, m_depth, &g)) return HeldDib();
  const std::span<const std::uint8_t> pixels = PixelData(bytes, g.pixelStart);
  if (g.compressed) {
    dib->bits = ConvertRle(pixels, g);
  } else {
    dib->bits = ConvertPlain(pixels, g);
  }
  if (dib->bits) {
    dib->bytes += g.dibSize;
    source_->cache().Trim(this);
  }
  return HeldDib(std::move(dib));
}

HeldDib CVobixBitmap::HoldForDrawing() const {
  if (!source_ || !storedRowsDrawable_) return Hold();
  const std::span<const std::uint8_t> bytes = payload();
  Geometry g;
  if (!ReadGeometry(bytes, m_depth, &g)) return HeldDib();
  DibCache& cache = source_->cache();
  std::shared_ptr<ConvertedDib> dib = cache.Touch(this);
  if (!dib->storedInfo) {
    // The converted DIB's info block, upside down; with the default colours
    // the one made last for the same header, if there is one.
    BITMAPINFOHEADER header = MakeHeader(g, m_depth, ColourCount(g, m_depth));
    header.biHeight = -g.height;
    std::shared_ptr<const BITMAPINFO> shared = g.hasTable ? nullptr : cache.SharedDefaultInfo(m_depth);
    if (shared && shared->bmiHeader == header) {
      dib->storedInfo = std::move(shared);
    } else {
      std::shared_ptr<BITMAPINFO> made = MakeInfo(bytes, m_depth, g);
      made->bmiHeader = header;
      dib->storedInfo = made;
      if (!g.hasTable) cache.KeepDefaultInfo(m_depth, std::move(made));
    }
    dib->bytes += sizeof(BITMAPINFO) + dib->storedInfo->bmiColors.size() * sizeof(RGBQUAD);
    cache.Trim(this);
  }
  return HeldDib(std::move(dib), source_, bytes.data() + g.pixelStart);
}

std::span<const std::uint8_t> HeldDib::pixels() const {
  if (info() == nullptr || bits() == nullptr) return {};
  return {bits(), info()->bmiHeader.biSizeImage};
}

BITMAPINFOHEADER CVobixBitmap::Header() const {
  Geometry g;
  g.width = dibWidth_;
  g.height = dibHeight_;
  g.dibSize = static_cast<std::size_t>(DibRowLength(g.width, m_depth)) * static_cast<std::size_t>(g.height);
  return MakeHeader(g, m_depth, colours_);
}

bool CVobixBitmap::ExportFileBytes(ExportFormat format, int scale, std::vector<std::uint8_t>* out,
                                   std::string* error) const {
  const HeldDib held = Hold();
  if (!held) {
    *error = "no converted bitmap";
    return false;
  }
  return vobix::ExportFileBytes(*held.info(), held.pixels(), format, scale, out, error);
}

}  // namespace vobix
