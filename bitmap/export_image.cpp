/*
 * Turns an indexed bottom-up DIB into the bytes of a .bmp or PNG file. MakeExportFile drives the
 * work: it enlarges the DIB first if asked, then either encodes a PNG or builds the .bmp headers
 * around the rows, widening 2-bit rows to 4 bits. Rows are borrowed from the input where they need
 * no change, so an ExportDib's span may point at its own vector or at the caller's buffer. Pixel
 * data shorter than the header promises is read as index 0.
 */
#include "bitmap/export_image.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vobix {
namespace {

bool IndexedBitCount(int bitCount) {
  return bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8;
}

// Index bytes of a DIB row per 2-bit byte: four 2-bit indices become four
// 4-bit ones in two bytes, the leftmost pixel staying in the high bits.
using WidenedByte = std::array<std::uint8_t, 2>;
// Built at compile time. The byte 0x1B holds the indices 0, 1, 2, 3 and becomes the bytes 0x01 and
// 0x23.
constexpr std::array<WidenedByte, 256> MakeWidenTable() {
  std::array<WidenedByte, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned p0 = (b >> 6) & 3, p1 = (b >> 4) & 3, p2 = (b >> 2) & 3, p3 = b & 3;
    t[b] = {static_cast<std::uint8_t>((p0 << 4) | p1),   // pixels 0 and 1
            static_cast<std::uint8_t>((p2 << 4) | p3)};  // pixels 2 and 3
  }
  return t;
}
constexpr std::array<WidenedByte, 256> kWiden = MakeWidenTable();

// Row r (0 = bottom) of a bottom-up buffer, or an empty span past its end.
std::span<const std::uint8_t> BufferRow(std::span<const std::uint8_t> pixels, std::size_t rowLength,
                                        std::size_t r) {
  const std::size_t from = r * rowLength;
  if (from >= pixels.size()) return {};
  // The last row of a buffer cut short comes back shorter than rowLength, so callers must check
  // the size of what they get.
  return pixels.subspan(from, std::min(rowLength, pixels.size() - from));
}

// Reads one packed index, leftmost pixel in the high bits, and gives 0 for a pixel past the end of
// the row. At 4 bits, x = 3 starts at bit 12: byte 1, shift 0, so the low half. The bit count must
// divide 8, or an index would straddle two bytes.
std::uint8_t IndexIn(std::span<const std::uint8_t> row, int bitCount, std::size_t x) {
  const std::size_t bit = x * static_cast<std::size_t>(bitCount);
  if (bit / 8 >= row.size()) return 0;
  const unsigned shift = 8 - static_cast<unsigned>(bitCount) - static_cast<unsigned>(bit % 8);
  return static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1u << bitCount) - 1));
}

// Ors the index in, so the field must still be 0 and each pixel may be written only once. Nothing
// is checked against the row's length; ScaleDib sizes and clears its rows beforehand.
void PutIndex(std::uint8_t* row, int bitCount, std::size_t x, std::uint8_t index) {
  const std::size_t bit = x * static_cast<std::size_t>(bitCount);
  const unsigned shift = 8 - static_cast<unsigned>(bitCount) - static_cast<unsigned>(bit % 8);
  row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | (index << shift));
}

}  // namespace

std::uint8_t DibIndexAt(const BITMAPINFO& info, std::span<const std::uint8_t> pixels, int x,
                        int y) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  const std::size_t rowLength = static_cast<std::size_t>(DibRowLength(h.biWidth, h.biBitCount));
  // The buffer starts with the bottom row: in a bitmap 10 rows high, y = 0 is buffer row 9.
  const std::size_t r = static_cast<std::size_t>(h.biHeight - 1 - y);
  return IndexIn(BufferRow(pixels, rowLength, r), h.biBitCount, static_cast<std::size_t>(x));
}

ExportDib MakeExportDib(const BITMAPINFO& info, std::span<const std::uint8_t> pixels) {
  ExportDib out;
  out.info = info;
  // These DIBs pass through with the span on the caller's rows and ownRows left empty.
  // MakeExportFile reads that emptiness as the sign that the rows are borrowed.
  if (info.bmiHeader.biBitCount != 2 || info.bmiHeader.biWidth <= 0 ||
      info.bmiHeader.biHeight <= 0) {
    out.pixels = pixels;
    return out;
  }
  const auto width = static_cast<std::size_t>(info.bmiHeader.biWidth);
  const auto height = static_cast<std::size_t>(info.bmiHeader.biHeight);
  const auto inRow = static_cast<std::size_t>(DibRowLength(info.bmiHeader.biWidth, 2));
  const auto outRow = static_cast<std::size_t>(DibRowLength(info.bmiHeader.biWidth, 4));
  // Clearing everything first gives index 0 to pixels missing from a short input and keeps the row
  // padding at 0.
  out.ownRows.assign(outRow * height, 0);
  // The input bytes that hold pixels, and in the last of them the bits that
  // do: the padding past the width stays 0.
  const std::size_t used = (width + 3) / 4;
  // At width 5, two input bytes are used and the second holds one pixel, so the mask is 0xC0 and
  // the six bits after that pixel are dropped.
  const unsigned tailPixels = static_cast<unsigned>(width % 4);
  const auto tailMask =
      static_cast<std::uint8_t>(tailPixels == 0 ? 0xFFu : 0xFFu << (8 - 2 * tailPixels));
  for (std::size_t r = 0; r < height; ++r) {
    const std::span<const std::uint8_t> row = BufferRow(pixels, inRow, r);
    std::uint8_t* dst = out.ownRows.data() + r * outRow;
    const std::size_t n = std::min(used, row.size());
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t b = i + 1 == used ? static_cast<std::uint8_t>(row[i] & tailMask) : row[i];
      const WidenedByte& w = kWiden[b];
      dst[2 * i] = w[0];
      if (2 * i + 1 < outRow) dst[2 * i + 1] = w[1];
    }
  }
  // Only the depth and image size change. biClrUsed stays, so the serialized table keeps its
  // length and the file offsets computed from it still agree.
  out.info.bmiHeader.biBitCount = 4;
  out.info.bmiHeader.biSizeImage = static_cast<std::uint32_t>(out.ownRows.size());
  // Set once the rows have their final size, as a reallocation would leave the span dangling.
  // Returning out keeps the vector's storage, so the span stays good for the caller.
  out.pixels = out.ownRows;
  return out;
}

// Builds one enlarged row from each source row and then copies it scale - 1 times, so the
// per-pixel work is done once for each source row. On failure, out is left untouched.
bool ScaleDib(const BITMAPINFO& info, std::span<const std::uint8_t> pixels, int scale,
              ExportDib* out, std::string* error) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  if (!IndexedBitCount(h.biBitCount) || h.biWidth <= 0 || h.biHeight <= 0 ||
      h.biCompression != 0) {
    *error = "not an indexed bottom-up bitmap";
    return false;
  }
  if (scale < 1 || scale > kMaxExportScale) {
    *error = "scale out of range";
    return false;
  }
  // Computed in 64 bits because a 31-bit dimension times 32 would overflow an int.
  const std::uint64_t width = static_cast<std::uint64_t>(h.biWidth) * static_cast<std::uint64_t>(scale);
  const std::uint64_t height = static_cast<std::uint64_t>(h.biHeight) * static_cast<std::uint64_t>(scale);
  const std::uint64_t rowLength = DibRowLength(static_cast<std::int64_t>(width), h.biBitCount);
  // The two dimension tests come first and keep rowLength * height within 64 bits. Passing all
  // three also makes the narrowing casts below exact.
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || rowLength * height > kMaxExportImageBytes) {
    *error = "image too large to enlarge " + std::to_string(scale) + " times";
    return false;
  }
  out->info = info;
  out->info.bmiHeader.biWidth = static_cast<std::int32_t>(width);
  out->info.bmiHeader.biHeight = static_cast<std::int32_t>(height);
  out->info.bmiHeader.biSizeImage = static_cast<std::uint32_t>(rowLength * height);
  out->ownRows.assign(static_cast<std::size_t>(rowLength * height), 0);
  const std::size_t inRow = static_cast<std::size_t>(DibRowLength(h.biWidth, h.biBitCount));
  const auto s = static_cast<std::size_t>(scale);
  for (std::size_t r = 0; r < static_cast<std::size_t>(h.biHeight); ++r) {
    const std::span<const std::uint8_t> row = BufferRow(pixels, inRow, r);
    // Source row r fills output rows r * s to r * s + s - 1: at scale 3, row 2 fills rows 6 to 8.
    // Both buffers are bottom-up, so the order needs no turning.
    std::uint8_t* first = out->ownRows.data() + r * s * rowLength;
    if (h.biBitCount == 8) {
      // At 8 bits a pixel is one byte, so a run of s equal bytes replaces the bit packing. The
      // loop ends with a short row, and what is left stays 0.
      for (std::size_t x = 0; x < static_cast<std::size_t>(h.biWidth) && x < row.size(); ++x) {
        std::memset(first + x * s, row[x], s);
      }
    } else {
      for (std::size_t x = 0; x < static_cast<std::size_t>(h.biWidth); ++x) {
        const std::uint8_t index = IndexIn(row, h.biBitCount, x);
        // The row was cleared to 0 above, so index 0 needs no writing.
        if (index == 0) continue;
        // At scale 3, pixel 2 fills columns 6, 7 and 8.
        for (std::size_t k = 0; k < s; ++k) PutIndex(first, h.biBitCount, x * s + k, index);
      }
    }
    for (std::size_t k = 1; k < s; ++k) {
      std::memcpy(first + k * rowLength, first, static_cast<std::size_t>(rowLength));
    }
  }
  out->pixels = out->ownRows;
  return true;
}

namespace {

// The PNG palette of a DIB: its colour table, black for the indices past it.
spng_plte PngPalette(const BITMAPINFO& info) {
  spng_plte plte{};
  plte.n_entries = 1u << info.bmiHeader.biBitCount;
  // The smallest of three limits: entries actually present, entries the header declares, and
  // indices the depth allows. A 4-bit DIB with 4 colours gets a 16-entry palette whose last 12
  // stay black from the zero initialisation.
  const std::size_t used =
      std::min<std::size_t>({info.bmiColors.size(), info.bmiHeader.biClrUsed, plte.n_entries});
  for (std::size_t i = 0; i < plte.n_entries; ++i) {
    spng_plte_entry& e = plte.entries[i];
    e.alpha = 255;
    if (i < used) {
      e.red = info.bmiColors[i].rgbRed;
      e.green = info.bmiColors[i].rgbGreen;
      e.blue = info.bmiColors[i].rgbBlue;
    }
  }
  return plte;
}

// An indexed PNG of `rows` (top-down, packed) through libspng; empty, with
// `error` set, on failure.
std::vector<std::uint8_t> EncodeIndexedPng(const spng_ihdr& ihdr, const spng_plte& plte,
                                           std::vector<std::uint8_t>& rows, std::string* error) {
  const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                                &spng_ctx_free);
  if (!ctx) {
    *error = "out of memory";
    return {};
  }
  // libspng's setters take pointers to non-const, so the const arguments are copied first.
  spng_ihdr header = ihdr;
  spng_plte palette = plte;
  // Each step runs only if the one before succeeded, so rc keeps the first error for
  // spng_strerror. The output option and both headers have to be set before the image is encoded.
  int rc = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  if (rc == 0) rc = spng_set_ihdr(ctx.get(), &header);
  if (rc == 0) rc = spng_set_plte(ctx.get(), &palette);
  if (rc == 0) {
    // SPNG_FMT_PNG says the rows are already packed at the PNG's own depth, so rows.size() must be
    // the packed row length times the height. The finalize flag also writes the end of the file.
    rc = spng_encode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_PNG,
                           SPNG_ENCODE_FINALIZE);
  }
  std::size_t size = 0;
  // On success the buffer belongs to the caller and came from malloc, hence the free after
  // copying. On failure the call puts its reason in rc.
  void* png = rc == 0 ? spng_get_png_buffer(ctx.get(), &size, &rc) : nullptr;
  if (png == nullptr) {
    *error = spng_strerror(rc);
    return {};
  }
  const auto* bytes = static_cast<const std::uint8_t*>(png);
  std::vector<std::uint8_t> out(bytes, bytes + size);
  std::free(png);
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const BITMAPINFO& info, std::span<const std::uint8_t> pixels,
                                    std::string* error) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  if (!IndexedBitCount(h.biBitCount) || h.biWidth <= 0 || h.biHeight <= 0 ||
      h.biCompression != 0) {
    *error = "not an indexed bottom-up bitmap";
    return {};
  }
  const auto width = static_cast<std::size_t>(h.biWidth);
  const auto height = static_cast<std::size_t>(h.biHeight);
  const std::size_t dibRow = static_cast<std::size_t>(DibRowLength(h.biWidth, h.biBitCount));
  // PNG rows run top-down, packed the same way as DIB rows but without the
  // padding to 4 bytes.
  const std::size_t pngRow = (width * h.biBitCount + 7) / 8;
  if (static_cast<std::uint64_t>(pngRow) * height > kMaxExportImageBytes) {
    *error = "image too large";
    return {};
  }
  std::vector<std::uint8_t> rows(pngRow * height, 0);
  for (std::size_t y = 0; y < height; ++y) {
    // Turns the image over: PNG row 0 comes from the last row in the buffer.
    const std::span<const std::uint8_t> row = BufferRow(pixels, dibRow, height - 1 - y);
    // Copies no more than the PNG row, which drops the DIB padding, and no more than the buffer
    // has, which leaves missing pixels at index 0.
    std::memcpy(rows.data() + y * pngRow, row.data(), std::min(pngRow, row.size()));
  }
  // The fields not set below stay 0, which in PNG means the standard compression and filter
  // methods and no interlacing.
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(width);
  ihdr.height = static_cast<std::uint32_t>(height);
  ihdr.bit_depth = static_cast<std::uint8_t>(h.biBitCount);
  ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
  return EncodeIndexedPng(ihdr, PngPalette(info), rows, error);
}

std::array<std::span<const std::uint8_t>, 3> ExportFile::Parts() const {
  const std::span<const std::uint8_t> all(head);
  if (format == ExportFormat::kPng) return {all, {}, {}};
  // The limit keeps first() and subspan() within bounds when head is empty, as in an ExportFile
  // not yet filled. The spans point into this object and hold only while it is unchanged.
  const std::size_t headerSize = std::min<std::size_t>(14, all.size());
  return {all.first(headerSize), all.subspan(headerSize), dib.pixels};
}

bool MakeExportFile(const BITMAPINFO& info, std::span<const std::uint8_t> pixels,
                    ExportFormat format, int scale, ExportFile* out, std::string* error) {
  // Clears what an earlier use left, so out can be reused.
  out->format = format;
  out->head.clear();
  out->dib = ExportDib();
  ExportDib scaled;
  const BITMAPINFO* source = &info;
  if (scale != 1) {
    if (!ScaleDib(info, pixels, scale, &scaled, error)) return false;
    // From here on source and pixels describe the enlarged DIB, and the code below need not know
    // whether scaling took place.
    source = &scaled.info;
    pixels = scaled.pixels;
  }
  if (format == ExportFormat::kPng) {
    out->head = EncodePng(*source, pixels, error);
    return !out->head.empty();
  }
  out->dib = MakeExportDib(*source, pixels);
  // Without this the span would point into scaled, which dies on return. A 2-bit DIB skips it,
  // because widening has already given it rows of its own.
  if (scale != 1 && out->dib.ownRows.empty()) {
    // The enlarged rows are taken as they are: they go with the file.
    out->dib.ownRows = std::move(scaled.ownRows);
    out->dib.pixels = out->dib.ownRows;
  }
  std::vector<std::uint8_t>& head = out->head;
  head.reserve(kBmpFileHeaderSize + out->dib.info.InfoSize());
  // Uses the export form's info, not the source's: after widening, the depth and row bytes differ
  // from those passed in.
  AppendBmpFileHeader(out->dib.info, out->dib.pixels.size(), head);
  SerializeInfo(out->dib.info, head);
  return true;
}

bool ExportFileBytes(const BITMAPINFO& info, std::span<const std::uint8_t> pixels,
                     ExportFormat format, int scale, std::vector<std::uint8_t>* out,
                     std::string* error) {
  ExportFile file;
  if (!MakeExportFile(info, pixels, format, scale, &file, error)) return false;
  // The whole PNG is already in head, so it is moved out without a copy.
  if (format == ExportFormat::kPng) {
    *out = std::move(file.head);
    return true;
  }
  std::size_t size = 0;
  // Adding up the parts first lets a single allocation hold the file.
  for (const auto& part : file.Parts()) size += part.size();
  out->clear();
  out->reserve(size);
  for (const auto& part : file.Parts()) out->insert(out->end(), part.begin(), part.end());
  return true;
}

}  // namespace vobix
