// The export forms of a converted bitmap: 2-bit DIBs widened to 4 bits,
// whole-number enlargement and PNG, checked pixel by pixel against the
// writer's pictures.

#include <spng.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bitmap/export_image.h"
#include "bitmap/palettes.h"
#include "bitmap/vobix_bitmap.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix {
namespace {

using writer::Bytes;

// Builds the bitmap at position 0,0 from the picture's own size. Width, height and depth are cast
// to 8 bits, so a picture wider or higher than 255 would wrap; the tests stay at 160 x 124 or
// below. The result is checked for null by each caller before use.
std::unique_ptr<CVobixBitmap> convert(const writer::Picture& pic,
                                      const writer::PayloadOptions& options = {}) {
  return CVobixBitmap::Create(0, 0, static_cast<std::uint8_t>(pic.width),
                              static_cast<std::uint8_t>(pic.height),
                              static_cast<std::uint8_t>(pic.depth),
                              writer::MakePayload(pic, options));
}

TEST(ExportDib, TwoBitsWidenToFourWithTheSameIndicesAndTable) {
  // The widths straddle the points where a row grows. Rows are padded to 4 bytes, so at 4 bits 8
  // pixels fill 4 bytes and 9 need 8, while at 2 bits that step comes between 16 and 17. Odd
  // widths also leave the last byte half used.
  const int widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 160};
  for (int width : widths) {
    SCOPED_TRACE(width);
    for (const bool ownTable : {false, true}) {
      writer::PayloadOptions options;
      // Three entries where 2 bits could index four: the export must carry the count over as it
      // is, not round it up to a full table.
      if (ownTable) options.table({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}});
      const writer::Picture pic = writer::TestPicture(width, 11, 2, 5);
      const auto b = convert(pic, options);
      ASSERT_NE(b, nullptr);
      const HeldDib held = b->Hold();
      const ExportDib dib = MakeExportDib(*held.info(), held.pixels());
      const BITMAPINFOHEADER& h = dib.info.bmiHeader;
      EXPECT_EQ(h.biBitCount, 4);
      EXPECT_EQ(h.biWidth, width);
      EXPECT_EQ(h.biHeight, 11);
      EXPECT_EQ(h.biSizeImage, DibRowLength(width, 4) * 11);
      EXPECT_EQ(dib.pixels.size(), h.biSizeImage);
      EXPECT_EQ(h.biClrUsed, held.info()->bmiHeader.biClrUsed);
      EXPECT_EQ(h.biClrImportant, held.info()->bmiHeader.biClrImportant);
      ASSERT_EQ(dib.info.bmiColors.size(), held.info()->bmiColors.size());
      for (std::size_t i = 0; i < dib.info.bmiColors.size(); ++i) {
        EXPECT_EQ(dib.info.bmiColors[i].rgbRed, held.info()->bmiColors[i].rgbRed);
        EXPECT_EQ(dib.info.bmiColors[i].rgbBlue, held.info()->bmiColors[i].rgbBlue);
      }
      for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
          ASSERT_EQ(DibIndexAt(dib.info, dib.pixels, x, y), pic.at(x, y)) << x << "," << y;
        }
      }
      // The padding past the last pixel of each row is 0.
      const std::size_t row = DibRowLength(width, 4);
      for (int r = 0; r < 11; ++r) {
        // Counts 4-bit pixels from the first one past the image to the end of the row. Width 5 has
        // a 4-byte row, so pixels 5, 6 and 7 are checked; width 8 leaves none. Here r is the row's
        // place in memory, which is enough because each row gets the same check.
        for (std::size_t x = static_cast<std::size_t>(width); x < row * 2; ++x) {
          const std::uint8_t byte = dib.pixels[r * row + x / 2];
          // The even pixel of a pair sits in the high half of the byte, the odd one in the low
          // half.
          ASSERT_EQ(x % 2 == 0 ? byte >> 4 : byte & 15, 0) << "row " << r << " pixel " << x;
        }
      }
    }
  }
}

TEST(ExportDib, OtherDepthsAreTheConvertedDibUnchanged) {
  for (int depth : {1, 4, 8}) {
    SCOPED_TRACE(depth);
    const auto b = convert(writer::TestPicture(37, 9, depth, 2));
    ASSERT_NE(b, nullptr);
    // The export's pixels point at the held rows, so this must stay alive for as long as dib is
    // read.
    const HeldDib held = b->Hold();
    const ExportDib dib = MakeExportDib(*held.info(), held.pixels());
    EXPECT_EQ(dib.pixels.data(), held.bits());  // no copy
    EXPECT_EQ(dib.pixels.size(), held.info()->bmiHeader.biSizeImage);
    // Serialized to bytes so that header and colour table are compared in one go.
    std::vector<std::uint8_t> expected, actual;
    SerializeInfo(*held.info(), expected);
    SerializeInfo(dib.info, actual);
    EXPECT_EQ(actual, expected);
  }
}

TEST(ScaleDib, EveryPixelBecomesAnExactBlock) {
  for (int depth : {1, 2, 4, 8}) {
    // Scale 1 must reproduce the picture, and 3 and 7 make blocks that cross byte boundaries: at
    // depth 1 and scale 3, source pixel 2 covers output pixels 6 to 8, the last of them in the
    // next byte.
    for (int scale : {1, 2, 3, 7}) {
      SCOPED_TRACE(::testing::Message() << "depth " << depth << " scale " << scale);
      const writer::Picture pic = writer::TestPicture(13, 6, depth, 3);
      const auto b = convert(pic);
      ASSERT_NE(b, nullptr);
      const HeldDib held = b->Hold();
      ExportDib scaled;
      std::string error;
      ASSERT_TRUE(ScaleDib(*held.info(), held.pixels(), scale, &scaled, &error)) << error;
      const BITMAPINFOHEADER& h = scaled.info.bmiHeader;
      EXPECT_EQ(h.biWidth, 13 * scale);
      EXPECT_EQ(h.biHeight, 6 * scale);
      // Enlarging keeps 2 bits at 2 bits; widening to 4 is left to MakeExportDib.
      EXPECT_EQ(h.biBitCount, depth);
      EXPECT_EQ(h.biSizeImage, DibRowLength(13 * scale, depth) * 6 * scale);
      EXPECT_EQ(h.biClrUsed, held.info()->bmiHeader.biClrUsed);
      for (int y = 0; y < h.biHeight; ++y) {
        for (int x = 0; x < h.biWidth; ++x) {
          // Integer division maps each output pixel back to its source: at scale 3, x of 6, 7 and
          // 8 all give 2.
          ASSERT_EQ(DibIndexAt(scaled.info, scaled.pixels, x, y), pic.at(x / scale, y / scale))
              << x << "," << y;
        }
      }
    }
  }
}

TEST(ScaleDib, RefusesScalesOutOfRangeAndImagesTooLarge) {
  const auto b = convert(writer::TestPicture(160, 124, 8));
  ASSERT_NE(b, nullptr);
  const HeldDib held = b->Hold();
  ExportDib scaled;
  std::string error;
  EXPECT_FALSE(ScaleDib(*held.info(), held.pixels(), 0, &scaled, &error));
  EXPECT_FALSE(ScaleDib(*held.info(), held.pixels(), 33, &scaled, &error));
  // The largest scale accepted, giving 5120 x 3968, about 20 MB at 8 bits.
  EXPECT_TRUE(ScaleDib(*held.info(), held.pixels(), 32, &scaled, &error)) << error;
  // 4000 x 4000 at 8 bits is 16 MB; 32 times that each way is far too much.
  BITMAPINFO huge = *held.info();
  huge.bmiHeader.biWidth = 4000;
  huge.bmiHeader.biHeight = 4000;
  // Drops the text of the earlier refusals, so that "too large" can only come from the next call.
  error.clear();
  // No pixels are passed, so the refusal has to come from the header's figures alone. The result
  // would take 128000 x 128000 bytes, more than the 32-bit biSizeImage can hold.
  EXPECT_FALSE(ScaleDib(huge, {}, 32, &scaled, &error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

// Decodes a PNG to 8-bit RGB rows with libspng's decoder.
std::vector<std::uint8_t> decodePng(const std::vector<std::uint8_t>& png, spng_ihdr* ihdr) {
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, png.data(), png.size());
  // The caller gets the file's own depth and colour type from here, since the decoded RGB rows no
  // longer show them.
  spng_get_ihdr(ctx, ihdr);
  std::size_t size = 0;
  spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size);
  std::vector<std::uint8_t> out(size);
  const int rc = spng_decode_image(ctx, out.data(), out.size(), SPNG_FMT_RGB8, 0);
  spng_ctx_free(ctx);
  // A failed decode returns an empty vector, which the caller's size check turns into a test
  // failure.
  if (rc != 0) out.clear();
  return out;
}

TEST(EncodePng, IndexedAtTheBitmapsDepthWithItsColours) {
  struct Case {
    int depth;
    std::vector<writer::Rgb> table;  // empty: the default palette
  };
  const Case cases[] = {{1, {}}, {2, {}}, {4, {}}, {8, {}},
                        {2, {{200, 10, 20}, {30, 220, 40}}},  // indices 2 and 3 past it: black
                        {8, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " table " << c.table.size());
    writer::PayloadOptions options;
    if (!c.table.empty()) options.table(c.table);
    // 21 pixels end a row partway through a byte at depths 1, 2 and 4.
    const writer::Picture pic = writer::TestPicture(21, 9, c.depth, 4);
    const auto b = convert(pic, options);
    ASSERT_NE(b, nullptr);
    const HeldDib held = b->Hold();
    std::string error;
    const std::vector<std::uint8_t> png = EncodePng(*held.info(), held.pixels(), &error);
    ASSERT_FALSE(png.empty()) << error;
    spng_ihdr ihdr{};
    const std::vector<std::uint8_t> rgb = decodePng(png, &ihdr);
    // Stops here on a short or failed decode, before the loops index into rgb.
    ASSERT_EQ(rgb.size(), 21u * 9u * 3u);
    EXPECT_EQ(ihdr.bit_depth, c.depth);
    EXPECT_EQ(ihdr.color_type, SPNG_COLOR_TYPE_INDEXED);
    const auto palette = DefaultPalette(c.depth);
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 21; ++x) {
        const std::uint8_t index = pic.at(x, y);
        // Black stands unless a table supplies a colour: with the two-entry table, index 1 gives
        // 30, 220, 40 and index 3 stays black.
        RgbTriple want{0, 0, 0};
        if (c.table.empty()) {
          want = palette[index];
        } else if (index < c.table.size()) {
          want = {c.table[index].red, c.table[index].green, c.table[index].blue};
        }
        // Decoded rows are packed without padding, 3 bytes a pixel: x 2, y 1 starts at (21 + 2) *
        // 3 = 69.
        const std::size_t at = (static_cast<std::size_t>(y) * 21 + static_cast<std::size_t>(x)) * 3;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        ASSERT_EQ((RgbTriple{rgb[at], rgb[at + 1], rgb[at + 2]}), want) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace vobix
