#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bitmap/dib.h"

// The forms in which a converted bitmap leaves the program: the DIB that .bmp
// files and the clipboard carry, whole-number enlargements of it, and PNG.
// No Qt here.

namespace vobix {

// A DIB ready to be written: its info block and its bottom-up pixel rows.
// `pixels` points either into `ownRows` or into the bitmap it was made from,
// which must then outlive it.
struct ExportDib {
  BITMAPINFO info;
  std::vector<std::uint8_t> ownRows;
  std::span<const std::uint8_t> pixels;
};

// The DIB as .bmp files and the clipboard carry it. Depths 1, 4 and 8 are
// taken as they are, without a copy of the rows. A 2-bit DIB, which desktop
// .bmp readers refuse, is widened to 4 bits: every index keeps its value in a
// 4-bit field and the colour table keeps its entries, so the colours are the
// same. `pixels` must hold info.bmiHeader.biSizeImage bytes.
[[nodiscard]] ExportDib MakeExportDib(const BITMAPINFO& info, std::span<const std::uint8_t> pixels);

// The largest enlarged image, in bytes of pixel rows, that ScaleDib and
// EncodePng make: beyond it a request is refused rather than taking memory
// out of all proportion to the note.
inline constexpr std::uint64_t kMaxExportImageBytes = 256u * 1024u * 1024u;
inline constexpr int kMaxExportScale = 32;

// The DIB enlarged `scale` times (1 to kMaxExportScale) in both directions:
// each pixel becomes an exact scale x scale block of the same index, at the
// same bit count and with the same colour table. No smoothing. Returns false,
// with `error` set, when the result would exceed kMaxExportImageBytes or the
// DIB is not one this program makes (bit count 1, 2, 4 or 8, bottom-up).
bool ScaleDib(const BITMAPINFO& info, std::span<const std::uint8_t> pixels, int scale,
              ExportDib* out, std::string* error);

// A PNG file of the DIB: an indexed image at the DIB's own bit count, whose
// palette is the colour table, with black for the indices past it (as they
// are drawn). Returns an empty vector, with `error` set, on failure.
[[nodiscard]] std::vector<std::uint8_t> EncodePng(const BITMAPINFO& info,
                                                  std::span<const std::uint8_t> pixels,
                                                  std::string* error);

enum class ExportFormat { kBmp, kPng };

// A .bmp or PNG file of a DIB, held in the pieces it is written in, so that
// the pixel rows need not be copied into one buffer with the headers.
struct ExportFile {
  ExportFormat format = ExportFormat::kBmp;
  std::vector<std::uint8_t> head;  // .bmp: file header then info block; PNG: the whole file
  ExportDib dib;                   // .bmp: the pixel rows, dib.pixels

  // For a .bmp file its three parts: the 14-byte file header, the info block
  // and the pixel rows; for PNG the file, then two empty parts.
  [[nodiscard]] std::array<std::span<const std::uint8_t>, 3> Parts() const;
};

// The file of the DIB enlarged `scale` times (1 for the DIB as it is). At
// scale 1 a .bmp file's rows may point into `pixels`, which must then
// outlive `out`. Returns false, with `error` set, when the file cannot be
// made.
bool MakeExportFile(const BITMAPINFO& info, std::span<const std::uint8_t> pixels,
                    ExportFormat format, int scale, ExportFile* out, std::string* error);

// The bytes of a .bmp or PNG file of the DIB enlarged `scale` times (1 for
// the DIB as it is), in one buffer (MakeExportFile). The .bmp file holds the export form (MakeExportDib) with
// its 14-byte file header; at scale 1 it is exactly what Save As writes.
// Returns false, with `error` set, when the file cannot be made.
bool ExportFileBytes(const BITMAPINFO& info, std::span<const std::uint8_t> pixels,
                     ExportFormat format, int scale, std::vector<std::uint8_t>* out,
                     std::string* error);

// The palette index of pixel (x, y) of a bottom-up DIB, y counted from the top
// row. The pixel must lie inside the bitmap and its buffer.
[[nodiscard]] std::uint8_t DibIndexAt(const BITMAPINFO& info, std::span<const std::uint8_t> pixels,
                                      int x, int y);

}  // namespace vobix
