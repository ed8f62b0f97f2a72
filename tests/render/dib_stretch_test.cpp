#include "render/dib_stretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vobix {
namespace {

// A bottom-up indexed DIB with a distinct colour per palette entry and a
// pixel pattern that changes at every column and row.
struct TestDib {
  BITMAPINFO info;
  std::vector<std::uint8_t> bits;
  std::uint64_t rowLength = 0;

  TestDib(int width, int height, int bitCount, int colours) {
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = static_cast<std::uint16_t>(bitCount);
    info.bmiHeader.biClrUsed = static_cast<std::uint32_t>(colours);
    for (int i = 0; i < colours; ++i) {
      info.bmiColors.push_back(RGBQUAD{static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                                       static_cast<std::uint8_t>(i * 13 + 1), 0});
    }
    rowLength = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
    bits.assign(rowLength * static_cast<std::uint64_t>(height), 0);
    info.bmiHeader.biSizeImage = static_cast<std::uint32_t>(bits.size());
  }
  void Set(int column, int bufferRow, unsigned value) {
    const int d = info.bmiHeader.biBitCount;
    const unsigned bit = static_cast<unsigned>(column * d);
    const unsigned shift = 8u - d - (bit & 7u);
    std::uint8_t& b = bits[bufferRow * rowLength + (bit >> 3)];
    b = static_cast<std::uint8_t>((b & ~(((1u << d) - 1u) << shift)) | (value << shift));
  }
  [[nodiscard]] std::uint32_t Colour(unsigned index) const {
    const RGBQUAD& q = info.bmiColors.at(index);
    return 0xFF000000u | (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
  }
};

unsigned Pattern(int column, int row, int colours) {
  return static_cast<unsigned>((column * 3 + row * 5 + column * row) % colours);
}

TEST(DibStretcher, EveryHandheldPixelBecomesAnExactBlockAtEveryScale) {
  for (const int depth : {1, 2, 4, 8}) {
    const int colours = 1 << depth;
    TestDib dib(160, 124, depth, colours);
    for (int r = 0; r < 124; ++r)
      for (int c = 0; c < 160; ++c) dib.Set(c, r, Pattern(c, r, colours));
    std::vector<std::uint32_t> palette;
    for (int i = 0; i < colours; ++i) palette.push_back(dib.Colour(static_cast<unsigned>(i)));
    for (int s = 1; s <= 32; ++s) {
      // Whole width; the top and bottom three source rows (the column mapping
      // is the same on every row).
      for (const int firstRow : {0, 121}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << " scale " << s << " row " << firstRow);
        const PixelRect window{0, firstRow * s, 160 * s, (firstRow + 3) * s};
        auto plan = DibStretcher::Create(dib.info, dib.bits.data(), 0, 0, 160, 124, 160 * s, 124 * s, window);
        ASSERT_TRUE(plan);
        EXPECT_FALSE(plan->hasHoles());
        const std::vector<std::uint32_t> px = plan->ExpandAll();
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(160) * s);
        for (int y = window.top; y < window.bottom; ++y) {
          const int bufferRow = 123 - y / s;  // bottom-up: the top line is the last buffer row
          for (int x = 0; x < 160 * s; ++x) expected[x] = palette[Pattern(x / s, bufferRow, colours)];
          if (!std::equal(expected.begin(), expected.end(),
                          px.begin() + static_cast<std::ptrdiff_t>(y - window.top) * 160 * s)) {
            ADD_FAILURE() << "row " << y;
            break;
          }
        }
      }
    }
  }
}

TEST(DibStretcher, VisibleWindowMatchesTheWholeExpansion) {
  TestDib dib(160, 124, 8, 256);
  for (int r = 0; r < 124; ++r)
    for (int c = 0; c < 160; ++c) dib.Set(c, r, Pattern(c, r, 256));
  const int s = 5;
  auto whole = DibStretcher::Create(dib.info, dib.bits.data(), 0, 0, 160, 124, 800, 620, PixelRect{0, 0, 800, 620});
  // Partly off the destination on every side: clipped to it.
  auto part = DibStretcher::Create(dib.info, dib.bits.data(), 0, 0, 160, 124, 800, 620, PixelRect{-30, 17, 333, 900});
  ASSERT_TRUE(whole && part);
  EXPECT_EQ(part->visible().left, 0);
  EXPECT_EQ(part->visible().bottom, 620);
  const auto all = whole->ExpandAll();
  const auto some = part->ExpandAll();
  ASSERT_EQ(some.size(), 333u * (620 - 17));
  for (int y = 17; y < 620; y += 7)
    for (int x = 0; x < 333; x += 3)
      ASSERT_EQ(some[(y - 17) * 333 + x], all[y * 800 + x]) << x << "," << y << " s=" << s;
}

TEST(DibStretcher, DrawIntoWritesOnlyTheClipInsideTheTarget) {
  // A target exactly as large as its pixels (a sanitizer build sees any
  // write past it), a plan over the whole destination, and destinations and
  // clips that run off the target on every side. Inside the clip the target
  // shows the expansion, except where the source lies outside the bitmap or
  // its buffer; everything else keeps its sentinel.
  constexpr std::uint32_t kSentinel = 0x12345678u;
  TestDib dib(13, 9, 4, 16);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 13; ++c) dib.Set(c, r, Pattern(c, r, 16));
  dib.bits.resize(dib.rowLength * 8);  // the top row is missing
  dib.info.bmiHeader.biSizeImage = static_cast<std::uint32_t>(dib.bits.size());
  const int tw = 37, th = 29;
  struct Case {
    int x, y, destW, destH, srcW, srcH;
    PixelRect clip;
  };
  const Case cases[] = {
      {3, 2, 26, 18, 13, 9, PixelRect{0, 0, tw, th}},       // scale 2, inside
      {-7, -5, 39, 27, 13, 9, PixelRect{-10, -10, 99, 99}},  // over the top-left, clip past the target
      {20, 15, 52, 36, 13, 9, PixelRect{5, 16, 30, 99}},     // past the bottom-right
      {1, 1, 33, 20, 16, 11, PixelRect{2, 3, 35, 27}},       // source past the bitmap: holes
      {4, 4, 30, 25, 13, 9, PixelRect{10, 10, 10, 20}},      // empty clip
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x << "," << k.y << " " << k.destW << "x" << k.destH);
    const PixelRect whole{0, 0, k.destW, k.destH};
    auto plan = DibStretcher::Create(dib.info, dib.bits.data(), 0, 0, k.srcW, k.srcH, k.destW, k.destH, whole);
    ASSERT_TRUE(plan);
    const auto expansion = plan->ExpandAll();
    std::vector<std::uint32_t> target(static_cast<std::size_t>(tw * th), kSentinel);
    plan->DrawInto(PixelTarget{reinterpret_cast<std::uint8_t*>(target.data()), tw * 4, tw, th}, k.x, k.y, k.clip);
    for (int ty = 0; ty < th; ++ty) {
      for (int tx = 0; tx < tw; ++tx) {
        const int dx = tx - k.x, dy = ty - k.y;
        std::uint32_t want = kSentinel;
        if (tx >= k.clip.left && tx < k.clip.right && ty >= k.clip.top && ty < k.clip.bottom && dx >= 0 &&
            dy >= 0 && dx < k.destW && dy < k.destH) {
          const std::uint32_t e = expansion[static_cast<std::size_t>(dy * k.destW + dx)];
          if (e != 0) want = e;  // 0: outside the bitmap or its buffer
        }
        ASSERT_EQ(target[static_cast<std::size_t>(ty * tw + tx)], want) << tx << "," << ty;
      }
    }
  }
}

TEST(DibStretcher, SourceRectangleIsCountedFromTheLowerLeftCorner) {
  // A 4 x 6 bitmap drawn as 4 x 3: the bottom three rows of the image.
  TestDib dib(4, 6, 8, 16);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 4; ++c) dib.Set(c, r, static_cast<unsigned>(r));
  auto plan = DibStretcher::Create(dib.info, dib.bits.data(), 0, 0, 4, 3, 8, 6, PixelRect{0, 0, 8, 6});
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->SourceRow(0), 2);
  EXPECT_EQ(plan->SourceRow(5), 0);
  EXPECT_EQ(plan->RowRun(0), 2);
  EXPECT_EQ(plan->ExpandAll()[0], dib.Colour(2));
}

TEST(DibStretcher, PixelsOutsideTheBitmapOrItsBufferAreNotDrawn) {
  TestDib dib(4, 3, 8, 16);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) dib.Set(c, r, 5);
  // Asking for 6 x 5 source pixels of a 4 x 3 bitmap: the two top rows and
  // the two right columns lie outside.
  auto plan = DibStretcher::Create(dib.info, dib.bits.data(), 0, 0, 6, 5, 12, 10, PixelRect{0, 0, 12, 10});
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->hasHoles());
  EXPECT_EQ(plan->SourceRow(0), -1);
  EXPECT_EQ(plan->SourceRow(3), -1);
  EXPECT_EQ(plan->SourceRow(4), 2);
  const auto px = plan->ExpandAll();
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(px[4 * 12 + 7], dib.Colour(5));
  EXPECT_EQ(px[4 * 12 + 8], 0u);

  // A pixel buffer shorter than the header's rows: the missing rows are left
  // out, never read (the buffer is exactly biSizeImage bytes long).
  TestDib shortDib(4, 3, 8, 16);
  shortDib.bits.resize(shortDib.rowLength * 2);
  shortDib.info.bmiHeader.biSizeImage = static_cast<std::uint32_t>(shortDib.bits.size());
  auto shortPlan = DibStretcher::Create(shortDib.info, shortDib.bits.data(), 0, 0, 4, 3, 4, 3, PixelRect{0, 0, 4, 3});
  ASSERT_TRUE(shortPlan);
  EXPECT_EQ(shortPlan->SourceRow(0), -1);  // buffer row 2 is missing
  EXPECT_EQ(shortPlan->SourceRow(1), 1);
  (void)shortPlan->ExpandAll();
}

TEST(DibStretcher, CoversOnlyAnAreaWhosEveryPixelShowsTheBitmap) {
  // 6 x 5 source pixels of a 4 x 3 bitmap at scale 2: the top four rows and
  // the right four columns of the 12 x 10 destination lie outside it.
  TestDib dib(4, 3, 8, 16);
  auto plan = DibStretcher::Create(dib.info, dib.bits.data(), 0, 0, 6, 5, 12, 10, PixelRect{0, 0, 12, 10});
  ASSERT_TRUE(plan);
  // Rows 0 and 1 of a buffer cut after two rows: the top row is missing.
  TestDib shortDib(4, 3, 8, 16);
  shortDib.bits.resize(shortDib.rowLength * 2);
  shortDib.info.bmiHeader.biSizeImage = static_cast<std::uint32_t>(shortDib.bits.size());
  auto shortPlan = DibStretcher::Create(shortDib.info, shortDib.bits.data(), 0, 0, 4, 3, 8, 6, PixelRect{0, 0, 8, 6});
  ASSERT_TRUE(shortPlan);
  struct Case {
    const char* name;
    const DibStretcher* plan;
    PixelRect area;
    bool covered;
  };
  const Case cases[] = {
      {"the bitmap's own blocks", &*plan, {0, 4, 8, 10}, true},
      {"a corner of them", &*plan, {3, 5, 5, 7}, true},
      {"nothing", &*plan, {5, 5, 5, 9}, true},
      {"one row above the bitmap", &*plan, {0, 3, 8, 10}, false},
      {"one column right of it", &*plan, {0, 4, 9, 10}, false},
      {"past the visible part", &*plan, {0, 4, 8, 11}, false},
      {"left of the visible part", &*plan, {-1, 4, 8, 10}, false},
      {"the rows the buffer holds", &*shortPlan, {0, 2, 8, 6}, true},
      {"the missing top row too", &*shortPlan, {0, 1, 8, 6}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.plan->Covers(c.area), c.covered);
  }
}

TEST(DibStretcher, IndexPastTheColourTableShowsBlack) {
  TestDib dib(2, 1, 4, 3);
  dib.Set(0, 0, 2);
  dib.Set(1, 0, 9);
  auto plan = DibStretcher::Create(dib.info, dib.bits.data(), 0, 0, 2, 1, 2, 1, PixelRect{0, 0, 2, 1});
  ASSERT_TRUE(plan);
  const auto px = plan->ExpandAll();
  EXPECT_EQ(px[0], dib.Colour(2));
  EXPECT_EQ(px[1], 0xFF000000u);
}

TEST(DibStretcher, DirectColourPixelsFollowTheDibLayout) {
  BITMAPINFO info;
  info.bmiHeader.biWidth = 1;
  info.bmiHeader.biHeight = 1;
  std::vector<std::uint8_t> bits(4, 0);
  info.bmiHeader.biSizeImage = 4;
  struct Case { int bitCount; std::vector<std::uint8_t> bytes; std::uint32_t expected; };
  const Case cases[] = {
      {16, {0x1F, 0x7C}, 0xFFFF00FFu},        // 5-5-5: red and blue full
      {24, {0x10, 0x20, 0x30}, 0xFF302010u},  // blue, green, red
      {32, {0x10, 0x20, 0x30, 0x99}, 0xFF302010u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitCount);
    info.bmiHeader.biBitCount = static_cast<std::uint16_t>(c.bitCount);
    std::fill(bits.begin(), bits.end(), 0);
    std::copy(c.bytes.begin(), c.bytes.end(), bits.begin());
    auto plan = DibStretcher::Create(info, bits.data(), 0, 0, 1, 1, 2, 2, PixelRect{0, 0, 2, 2});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->ExpandAll(), std::vector<std::uint32_t>(4, c.expected));
    // Drawn into a target too, enlarged and at scale 1 (no palette either way).
    for (const int s : {2, 1}) {
      auto drawn = DibStretcher::Create(info, bits.data(), 0, 0, 1, 1, s, s, PixelRect{0, 0, s, s});
      ASSERT_TRUE(drawn);
      std::vector<std::uint32_t> target(static_cast<std::size_t>(s * s), 0u);
      drawn->DrawInto(PixelTarget{reinterpret_cast<std::uint8_t*>(target.data()), s * 4, s, s}, 0, 0,
                      PixelRect{0, 0, s, s});
      EXPECT_EQ(target, std::vector<std::uint32_t>(static_cast<std::size_t>(s * s), c.expected)) << s;
    }
  }
}

TEST(DibStretcher, RefusesWhatCannotBeDrawn) {
  TestDib good(4, 4, 4, 16);
  const std::uint8_t* bits = good.bits.data();
  const PixelRect all{0, 0, 8, 8};
  EXPECT_TRUE(DibStretcher::Create(good.info, bits, 0, 0, 4, 4, 8, 8, all));
  EXPECT_FALSE(DibStretcher::Create(good.info, nullptr, 0, 0, 4, 4, 8, 8, all));
  EXPECT_FALSE(DibStretcher::Create(good.info, bits, 0, 0, 0, 4, 8, 8, all));
  EXPECT_FALSE(DibStretcher::Create(good.info, bits, 0, 0, 4, 4, 8, -8, all));
  for (const int bitCount : {0, 3, 5, 7, 12, 64, 255}) {
    TestDib odd = good;
    odd.info.bmiHeader.biBitCount = static_cast<std::uint16_t>(bitCount);
    EXPECT_FALSE(DibStretcher::Create(odd.info, bits, 0, 0, 4, 4, 8, 8, all)) << bitCount;
  }
  TestDib compressed = good;
  compressed.info.bmiHeader.biCompression = 1;
  EXPECT_FALSE(DibStretcher::Create(compressed.info, bits, 0, 0, 4, 4, 8, 8, all));
  TestDib flat = good;
  flat.info.bmiHeader.biHeight = 0;
  EXPECT_FALSE(DibStretcher::Create(flat.info, bits, 0, 0, 4, 4, 8, 8, all));
}

// The same rows stored top row first, with a negative height, draw exactly as
// the bottom-up DIB: whole, a source rectangle of them, at scale 1 and
// enlarged, through ExpandAll and DrawInto; and a buffer cut short loses its
// last rows, which are now the bottom ones.
TEST(DibStretcher, ATopDownDibDrawsAsItsBottomUpTwin) {
  for (const int depth : {1, 4, 8}) {
    const int colours = 1 << depth;
    TestDib bottomUp(160, 124, depth, colours);
    TestDib topDown(160, 124, depth, colours);
    topDown.info.bmiHeader.biHeight = -124;
    for (int r = 0; r < 124; ++r) {
      for (int c = 0; c < 160; ++c) {
        bottomUp.Set(c, r, Pattern(c, r, colours));
        topDown.Set(c, 123 - r, Pattern(c, r, colours));
      }
    }
    struct Case {
      int xSrc, ySrc, srcW, srcH, scale;
      PixelRect visible;
    };
    for (const Case& c : {Case{0, 0, 160, 124, 1, {0, 0, 160, 124}}, Case{0, 0, 160, 124, 3, {-5, 7, 300, 372}},
                          Case{9, 20, 100, 50, 2, {0, 0, 200, 100}}, Case{0, 0, 170, 130, 1, {0, 0, 170, 130}}}) {
      const int w = c.srcW * c.scale;
      const int h = c.srcH * c.scale;
      auto a = DibStretcher::Create(bottomUp.info, bottomUp.bits.data(), c.xSrc, c.ySrc, c.srcW, c.srcH, w, h, c.visible);
      auto b = DibStretcher::Create(topDown.info, topDown.bits.data(), c.xSrc, c.ySrc, c.srcW, c.srcH, w, h, c.visible);
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->ExpandAll(), b->ExpandAll()) << depth << " " << c.xSrc << "," << c.ySrc << " s" << c.scale;
      EXPECT_EQ(a->ShownSourceRows(), b->ShownSourceRows());
      std::vector<std::uint32_t> intoA(static_cast<std::size_t>(w * h), 7u), intoB = intoA;
      const PixelTarget ta{reinterpret_cast<std::uint8_t*>(intoA.data()), w * 4, w, h};
      const PixelTarget tb{reinterpret_cast<std::uint8_t*>(intoB.data()), w * 4, w, h};
      a->DrawInto(ta, 0, 0, PixelRect{0, 0, w, h});
      b->DrawInto(tb, 0, 0, PixelRect{0, 0, w, h});
      EXPECT_EQ(intoA, intoB) << depth << " " << c.xSrc << "," << c.ySrc << " s" << c.scale;
    }
  }
  TestDib cut(4, 3, 8, 16);
  cut.info.bmiHeader.biHeight = -3;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) cut.Set(c, r, static_cast<unsigned>(r + 1));
  cut.bits.resize(cut.rowLength * 2);
  cut.info.bmiHeader.biSizeImage = static_cast<std::uint32_t>(cut.bits.size());
  auto plan = DibStretcher::Create(cut.info, cut.bits.data(), 0, 0, 4, 3, 4, 3, PixelRect{0, 0, 4, 3});
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->SourceRow(0), 0);
  EXPECT_EQ(plan->SourceRow(1), 1);
  EXPECT_EQ(plan->SourceRow(2), -1);
  EXPECT_EQ(plan->ExpandAll()[4], cut.Colour(2));
}

}  // namespace
}  // namespace vobix
