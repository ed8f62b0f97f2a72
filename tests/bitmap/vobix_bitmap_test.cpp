#include "bitmap/vobix_bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap/palettes.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix {
namespace {

using writer::Bytes;
using writer::MakePayload;
using writer::PayloadHeader;
using writer::PayloadOptions;
using writer::Picture;
using writer::Rgb;

std::unique_ptr<CVobixBitmap> convert(std::span<const std::uint8_t> payload, int depth) {
  return CVobixBitmap::Create(3, 4, 160, 124, static_cast<std::uint8_t>(depth), payload);
}

// The palette index of pixel (x, y), counted from the top-left corner, read
// from the bottom-up DIB as any DIB reader would.
int dibIndex(const CVobixBitmap& b, int x, int y) {
  const HeldDib dib = b.Hold();
  const BITMAPINFOHEADER& h = dib.info()->bmiHeader;
  const std::uint64_t rowLength = DibRowLength(h.biWidth, h.biBitCount);
  const std::uint8_t* row = dib.bits() + (h.biHeight - 1 - y) * rowLength;
  const int bit = x * h.biBitCount;
  const int shift = 8 - h.biBitCount - bit % 8;
  return (row[bit / 8] >> shift) & ((1 << h.biBitCount) - 1);
}

void expectPixels(const CVobixBitmap& b, const Picture& pic) {
  int wrong = 0;
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      if (dibIndex(b, x, y) != pic.at(x, y) && ++wrong <= 3) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << dibIndex(b, x, y)
                      << ", expected " << int{pic.at(x, y)};
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

std::vector<std::uint8_t> rowBytes(const CVobixBitmap& b, int bufferRow) {
  const HeldDib dib = b.Hold();
  const BITMAPINFOHEADER& h = dib.info()->bmiHeader;
  const std::size_t rowLength = h.biSizeImage / static_cast<std::uint32_t>(h.biHeight);
  const std::uint8_t* p = dib.bits() + static_cast<std::size_t>(bufferRow) * rowLength;
  return {p, p + rowLength};
}

TEST(CVobixBitmap, ConvertsPicturesAtEveryDepthPlainAndCompressed) {
  for (int depth : {1, 2, 4, 8}) {
    for (auto [width, height] : {std::pair{160, 124}, std::pair{37, 5}, std::pair{1, 1}}) {
      for (bool compressed : {false, true}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << ", " << width << "x" << height
                                        << (compressed ? ", compressed" : ", plain"));
        const Picture pic = writer::TestPicture(width, height, depth, 7);
        const Bytes payload = MakePayload(pic, PayloadOptions().compress(compressed));
        auto b = convert(payload, depth);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->StreamEnd(), RleEnd::kTerminated);
        const BITMAPINFOHEADER& h = b->m_pInfo->bmiHeader;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, width);
        EXPECT_EQ(h.biHeight, height);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, depth);
        EXPECT_EQ(h.biCompression, 0u);
        EXPECT_EQ(h.biSizeImage, DibRowLength(width, depth) * static_cast<std::uint64_t>(height));
        EXPECT_EQ(h.biClrUsed, 1u << depth);
        EXPECT_EQ(h.biClrImportant, 1u << depth);
        ASSERT_EQ(b->m_pInfo->bmiColors.size(), 1u << depth);
        const auto palette = DefaultPalette(depth);
        for (std::size_t i = 0; i < palette.size(); ++i) {
          const RGBQUAD& q = b->m_pInfo->bmiColors[i];
          EXPECT_EQ((RgbTriple{q.rgbRed, q.rgbGreen, q.rgbBlue}), palette[i]);
          EXPECT_EQ(q.rgbReserved, 0);
        }
        expectPixels(*b, pic);
        EXPECT_EQ(b->m_x, 3);
        EXPECT_EQ(b->m_y, 4);
        EXPECT_EQ(b->m_width, 160);
        EXPECT_EQ(b->m_height, 124);
        EXPECT_EQ(b->m_depth, depth);
      }
    }
  }
}

TEST(CVobixBitmap, BufferRowZeroIsTheBottomRow) {
  // Four 4-byte rows 0, 1, 2, 3 (top first) at depth 8.
  Bytes payload = PayloadHeader(4, 4, 4, 0, 8, 0);
  for (std::uint8_t r = 0; r < 4; ++r) payload.insert(payload.end(), 4, r);
  auto b = convert(payload, 8);
  ASSERT_NE(b, nullptr);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(rowBytes(*b, k), Bytes(4, static_cast<std::uint8_t>(3 - k)));
  }
}

TEST(CVobixBitmap, OwnColourTableReplacesTheDefault) {
  Picture pic(5, 2, 4);
  for (int x = 0; x < 5; ++x) pic.set(x, 0, static_cast<std::uint8_t>(x % 3));
  const std::vector<Rgb> table = {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}, {0x70, 0x80, 0x90}};
  const Bytes payload = MakePayload(pic, PayloadOptions().table(table));
  ASSERT_EQ(payload[6], 0x40);  // flags 0x4000
  ASSERT_EQ(payload[17], 3);    // count 00 03, pixel data from offset 30
  auto b = convert(payload, 4);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_pInfo->bmiHeader.biClrUsed, 3u);
  EXPECT_EQ(b->m_pInfo->bmiHeader.biClrImportant, 3u);
  ASSERT_EQ(b->m_pInfo->bmiColors.size(), 3u);
  EXPECT_EQ(b->m_pInfo->bmiColors[1].rgbRed, 0x40);
  EXPECT_EQ(b->m_pInfo->bmiColors[1].rgbGreen, 0x50);
  EXPECT_EQ(b->m_pInfo->bmiColors[1].rgbBlue, 0x60);
  expectPixels(*b, pic);
}

TEST(CVobixBitmap, ColourTableCutShortKeepsWholeEntries) {
  // Count 5, two whole entries, then three bytes of a third.
  Bytes payload = PayloadHeader(8, 1, 8, 0x4000, 8, 0);
  payload.insert(payload.end(), {0, 5, 0, 1, 2, 3, 1, 4, 5, 6, 2, 7, 8});
  auto b = convert(payload, 8);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_pInfo->bmiHeader.biClrUsed, 5u);
  // The info block carries all five entries (blue, green, red, 0 each); the
  // three the payload cuts off are black.
  const Bytes dib = b->PackedDibBytes();
  ASSERT_GE(dib.size(), 40u + 4 * 5);
  EXPECT_EQ(Bytes(dib.begin() + 40, dib.begin() + 40 + 4 * 5),
            (Bytes{3, 2, 1, 0, 6, 5, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Only the whole entries are held in memory: a count of 65535 in an
  // 18-byte payload must not cost 256 KB per bitmap.
  EXPECT_LE(b->m_pInfo->bmiColors.size(), 2u);
  Bytes huge = PayloadHeader(8, 1, 8, 0x4000, 8, 0);
  huge.insert(huge.end(), {0xFF, 0xFF});
  auto h = convert(huge, 8);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->m_pInfo->bmiHeader.biClrUsed, 65535u);
  EXPECT_TRUE(h->m_pInfo->bmiColors.empty());
  EXPECT_EQ(h->PackedDibBytes().size(), 40u + 4 * 65535 + 8);
  EXPECT_EQ(rowBytes(*b, 0), Bytes(8, 0));  // the pixels would start past the payload

  // A count that is not wholly inside the payload counts as 0.
  Bytes cut = PayloadHeader(8, 1, 8, 0x4000, 8, 0);
  cut.push_back(0);
  auto c = convert(cut, 8);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_pInfo->bmiHeader.biClrUsed, 0u);
  EXPECT_TRUE(c->m_pInfo->bmiColors.empty());
}

TEST(CVobixBitmap, CompressionTypeAloneDecides) {
  const Picture pic = writer::TestPicture(20, 6, 2, 3);
  struct Case {
    const char* name;
    PayloadOptions options;
  };
  const Case cases[] = {
      {"compressed flag, type 0: plain", PayloadOptions().flagsWord(0x8000)},
      {"no flag, type 1: run-length", PayloadOptions().compress().flagsWord(0)},
      {"type 2: plain", PayloadOptions().compression(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = convert(MakePayload(pic, c.options), 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->StreamEnd(), RleEnd::kTerminated);
    expectPixels(*b, pic);
  }
}

TEST(CVobixBitmap, DepthComesFromTheElementHeader) {
  // The payload says 8 bits per pixel (byte 8); the element says 4.
  Bytes payload = PayloadHeader(4, 1, 2, 0, 8, 0);
  payload.insert(payload.end(), {0x12, 0x34});
  auto b = convert(payload, 4);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_pInfo->bmiHeader.biBitCount, 4);
  EXPECT_EQ(b->m_pInfo->bmiHeader.biClrUsed, 16u);
  EXPECT_EQ(rowBytes(*b, 0), (Bytes{0x12, 0x34, 0, 0}));
}

TEST(CVobixBitmap, RowsArePackedToTheDibRowLength) {
  // 10 pixels at depth 8: DIB rows are 12 bytes. Handheld rows of 16 keep
  // their first 12 bytes; rows of 10 get two zero bytes.
  Bytes longRows = PayloadHeader(10, 2, 16, 0, 8, 0);
  for (std::uint8_t r = 1; r <= 2; ++r) {
    for (std::uint8_t i = 0; i < 16; ++i) longRows.push_back(static_cast<std::uint8_t>(r * 16 + i));
  }
  auto b = convert(longRows, 8);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_pInfo->bmiHeader.biSizeImage, 24u);
  EXPECT_EQ(rowBytes(*b, 1), (Bytes{16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}));
  EXPECT_EQ(rowBytes(*b, 0), (Bytes{32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43}));

  // The same re-packing follows run-length decoding of the handheld image.
  Bytes shortRows = PayloadHeader(10, 2, 10, 0, 8, 1);
  shortRows.insert(shortRows.end(), {0, 6, 10, 1, 10, 2, 0, 0});
  auto c = convert(shortRows, 8);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_pInfo->bmiHeader.biSizeImage, 24u);
  EXPECT_EQ(rowBytes(*c, 1), (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(rowBytes(*c, 0), (Bytes{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0}));
}

TEST(CVobixBitmap, ShortDataLeaveZeros) {
  // Plain rows cut short: row 0 whole, two bytes of row 1, nothing of row 2.
  Bytes plain = PayloadHeader(4, 3, 4, 0, 8, 0);
  plain.insert(plain.end(), {1, 2, 3, 4, 5, 6});
  auto b = convert(plain, 8);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(rowBytes(*b, 2), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(rowBytes(*b, 1), (Bytes{5, 6, 0, 0}));
  EXPECT_EQ(rowBytes(*b, 0), (Bytes{0, 0, 0, 0}));

  // A stream that fails keeps the rows it wrote, the rest is 0, and the
  // bitmap is still made.
  Bytes rle = PayloadHeader(4, 3, 4, 0, 8, 1);
  rle.insert(rle.end(), {0, 4, 6, 9, 0xC8, 1});
  auto c = convert(rle, 8);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->StreamEnd(), RleEnd::kOverrun);
  EXPECT_EQ(rowBytes(*c, 2), (Bytes{9, 9, 9, 9}));
  EXPECT_EQ(rowBytes(*c, 1), (Bytes{9, 9, 0, 0}));
  EXPECT_EQ(rowBytes(*c, 0), (Bytes{0, 0, 0, 0}));
}

TEST(CVobixBitmap, RefusesPayloadsOutsideTheFormat) {
  struct Case {
    const char* name;
    Bytes payload;
    int depth;
  };
  auto header = [](std::int16_t w, std::int16_t h, std::uint16_t rowLength) {
    return PayloadHeader(w, h, rowLength, 0, 8, 0);
  };
  Bytes fifteen = header(4, 1, 4);
  fifteen.pop_back();
  const Case cases[] = {
      {"empty", {}, 8},
      {"15 bytes", fifteen, 8},
      {"width 0", header(0, 1, 4), 8},
      {"width negative", header(-4, 1, 4), 8},
      {"height 0", header(4, 0, 4), 8},
      {"height negative", header(4, -1, 4), 8},
      {"row length 0", header(4, 1, 0), 8},
      {"handheld image over 16 MiB", header(4, 257, 65535), 8},
      {"converted buffer over 16 MiB", header(32767, 513, 1), 8},
      {"depth 3", header(4, 1, 4), 3},
      {"depth 0", header(4, 1, 4), 0},
      {"depth 16", header(4, 1, 4), 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(convert(c.payload, c.depth), nullptr);
  }
  // Exactly 16 MiB either way is still accepted.
  auto atLimit = convert(header(32767, 512, 32768), 8);
  ASSERT_NE(atLimit, nullptr);
  EXPECT_EQ(atLimit->m_pInfo->bmiHeader.biSizeImage, CVobixBitmap::kMaxImageBytes);
  EXPECT_NE(convert(header(4, 1, 4), 8), nullptr);  // the 16-byte header alone
}

// A DIB that leaves the cache while someone holds it stays whole for its
// holder (under AddressSanitizer a freed block would be reported here), and
// the bitmap is converted again, the same, on its next use.
TEST(CVobixBitmap, AHeldDibOutlivesItsPlaceInTheCache) {
  const Bytes first = MakePayload(writer::TestPicture(160, 124, 8, 1));
  const Bytes second = MakePayload(writer::TestPicture(160, 124, 8, 2));
  const std::size_t size = first.size() + second.size();
  PageBlock bytes = AllocatePageBlock(size);
  ASSERT_NE(bytes, nullptr);
  std::copy(first.begin(), first.end(), bytes.get());
  std::copy(second.begin(), second.end(), bytes.get() + first.size());
  // Room for one converted note only.
  const auto source = std::make_shared<BitmapSource>(std::move(bytes), size, 160 * 124 + 4096);
  const auto a = CVobixBitmap::CreateInSource(0, 0, 160, 124, 8, source->bytes().first(first.size()),
                                              source);
  const auto b = CVobixBitmap::CreateInSource(0, 0, 160, 124, 8, source->bytes().subspan(first.size()),
                                              source);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);

  const HeldDib held = a->Hold();
  ASSERT_TRUE(held);
  const std::vector<std::uint8_t> pixels(held.pixels().begin(), held.pixels().end());
  const std::vector<std::uint8_t> info = a->PackedDibBytes();
  ASSERT_TRUE(b->Hold());
  EXPECT_EQ(source->cache().entries(), 1u);  // a's DIB went
  EXPECT_EQ(std::vector<std::uint8_t>(held.pixels().begin(), held.pixels().end()), pixels);
  EXPECT_EQ(held.info()->bmiHeader.biSizeImage, 160u * 124u);
  EXPECT_EQ(a->PackedDibBytes(), info);
  EXPECT_NE(a->Hold().bits(), nullptr);

  // Let go on purpose, as a batch export does once a file is written: the
  // cache forgets it at once, its holder keeps it whole.
  const HeldDib kept = a->Hold();
  const std::size_t entries = source->cache().entries();
  a->ReleaseDib();
  EXPECT_EQ(source->cache().entries(), entries - 1);
  EXPECT_EQ(std::vector<std::uint8_t>(kept.pixels().begin(), kept.pixels().end()), pixels);
  EXPECT_EQ(a->PackedDibBytes(), info);
}

// Drawing reads rows stored plain, whole and DIB-long where they lie, as a
// top-down DIB with the converted one's colours; any other bitmap is
// converted for it. Either way the rows are the converted DIB's, top first.
TEST(CVobixBitmap, DrawingReadsPlainRowsWhereTheyLieAndConvertsTheRest) {
  struct Case {
    const char* name;
    Bytes payload;
    int depth;
    bool inPlace;
  };
  const Picture eight = writer::TestPicture(160, 124, 8, 3);
  const Picture four = writer::TestPicture(160, 124, 4, 5);
  Bytes cutShort = MakePayload(eight);
  cutShort.resize(cutShort.size() - 1);
  const Case cases[] = {
      {"8-bit plain", MakePayload(eight), 8, true},
      {"4-bit plain with its own colours",
       MakePayload(four, PayloadOptions().table({Rgb{1, 2, 3}, Rgb{200, 100, 50}, Rgb{9, 9, 9}})), 4, true},
      {"8-bit compressed", MakePayload(eight, PayloadOptions().compress()), 8, false},
      {"8-bit rows longer than the DIB's", MakePayload(eight, PayloadOptions().rowBytes(164)), 8, false},
      {"8-bit cut short", cutShort, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bitmap = CVobixBitmap::Create(0, 0, 160, 124, static_cast<std::uint8_t>(c.depth), c.payload);
    ASSERT_NE(bitmap, nullptr);
    const HeldDib drawn = bitmap->HoldForDrawing();
    const HeldDib converted = bitmap->Hold();
    ASSERT_TRUE(drawn);
    ASSERT_TRUE(converted);
    const BITMAPINFOHEADER& d = drawn.info()->bmiHeader;
    const BITMAPINFOHEADER& h = converted.info()->bmiHeader;
    EXPECT_EQ(d.biHeight, c.inPlace ? -h.biHeight : h.biHeight);
    EXPECT_EQ(d.biWidth, h.biWidth);
    EXPECT_EQ(d.biBitCount, h.biBitCount);
    EXPECT_EQ(d.biSizeImage, h.biSizeImage);
    EXPECT_EQ(drawn.info()->bmiColors.size(), converted.info()->bmiColors.size());
    for (std::size_t i = 0; i < drawn.info()->bmiColors.size(); ++i) {
      const RGBQUAD& x = drawn.info()->bmiColors[i];
      const RGBQUAD& y = converted.info()->bmiColors[i];
      EXPECT_TRUE(x.rgbRed == y.rgbRed && x.rgbGreen == y.rgbGreen && x.rgbBlue == y.rgbBlue) << i;
    }
    // The payload's own rows, or the converted buffer.
    EXPECT_EQ(drawn.bits() == converted.bits(), !c.inPlace);
    const std::size_t row = DibRowLength(160, c.depth);
    for (std::size_t r = 0; r < 124; ++r) {
      // Top row r: the first rows of a top-down DIB, the last of a bottom-up one.
      const std::size_t drawnRow = c.inPlace ? r : 123 - r;
      ASSERT_TRUE(std::equal(drawn.bits() + drawnRow * row, drawn.bits() + (drawnRow + 1) * row,
                             converted.bits() + (123 - r) * row))
          << "row " << r;
    }
  }
}

// Bitmaps of one load drawn one after another share the info block of the
// handheld's default colours when their headers agree; one with its own
// colours, or of another depth, keeps its own, whatever was drawn before it.
TEST(CVobixBitmap, DrawnBitmapsShareOnlyTheDefaultColoursOfTheSameHeader) {
  const Picture eight = writer::TestPicture(160, 124, 8, 1);
  // A whole table of its own: the same header as the default colours'.
  std::vector<Rgb> own(256);
  for (std::size_t i = 0; i < own.size(); ++i) {
    own[i] = Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7};
  }
  const std::vector<Bytes> payloads = {
      MakePayload(eight),
      MakePayload(eight, PayloadOptions().table(own)),
      MakePayload(writer::TestPicture(160, 124, 8, 2)),
      MakePayload(writer::TestPicture(160, 124, 4, 3)),
  };
  const int depths[] = {8, 8, 8, 4};
  std::size_t size = 0;
  for (const Bytes& p : payloads) size += p.size();
  PageBlock bytes = AllocatePageBlock(size);
  ASSERT_NE(bytes, nullptr);
  std::size_t at = 0;
  std::vector<std::pair<std::size_t, std::size_t>> places;
  for (const Bytes& p : payloads) {
    std::copy(p.begin(), p.end(), bytes.get() + at);
    places.emplace_back(at, p.size());
    at += p.size();
  }
  const auto source = std::make_shared<BitmapSource>(std::move(bytes), size);
  std::vector<std::unique_ptr<CVobixBitmap>> bitmaps;
  std::vector<HeldDib> drawn;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    bitmaps.push_back(CVobixBitmap::CreateInSource(0, 0, 160, 124, static_cast<std::uint8_t>(depths[i]),
                                                   source->bytes().subspan(places[i].first, places[i].second),
                                                   source));
    ASSERT_NE(bitmaps.back(), nullptr);
    drawn.push_back(bitmaps.back()->HoldForDrawing());
    ASSERT_TRUE(drawn.back());
  }
  EXPECT_EQ(drawn[2].info(), drawn[0].info());
  EXPECT_NE(drawn[1].info(), drawn[0].info());
  EXPECT_NE(drawn[3].info(), drawn[0].info());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(i);
    const HeldDib converted = bitmaps[i]->Hold();
    ASSERT_TRUE(converted);
    const std::vector<RGBQUAD>& x = drawn[i].info()->bmiColors;
    const std::vector<RGBQUAD>& y = converted.info()->bmiColors;
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t c = 0; c < x.size(); ++c) {
      EXPECT_TRUE(x[c].rgbRed == y[c].rgbRed && x[c].rgbGreen == y[c].rgbGreen && x[c].rgbBlue == y[c].rgbBlue) << c;
    }
    EXPECT_EQ(drawn[i].info()->bmiHeader.biClrUsed, converted.info()->bmiHeader.biClrUsed);
  }
}

TEST(DibRowLength, RoundsUpToFourBytes) {
  EXPECT_EQ(DibRowLength(160, 1), 20u);
  EXPECT_EQ(DibRowLength(160, 2), 40u);
  EXPECT_EQ(DibRowLength(160, 4), 80u);
  EXPECT_EQ(DibRowLength(160, 8), 160u);
  EXPECT_EQ(DibRowLength(1, 1), 4u);
  EXPECT_EQ(DibRowLength(33, 1), 8u);
  EXPECT_EQ(DibRowLength(0, 8), 0u);
  EXPECT_EQ(DibRowLength(-5, 8), 0u);
}

}  // namespace
}  // namespace vobix
