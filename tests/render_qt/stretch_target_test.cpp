// StretchDIBits through the QPainter device context against an independent
// expansion of the DIB, pixel for pixel: every depth, colour tables of their
// own, whole-number and other stretches, odd positions on and off the image,
// clipped painters, and target formats that take the pixels straight and
// ones that do not. Pixels the call must not touch keep a sentinel colour.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_database.h"
#include "render/painter_device_context.h"
#include "tests/notedb/load_bytes.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix {
namespace {

namespace w = vobix::writer;

constexpr QRgb kSentinel = 0xFF3A7F21u;

// The colour of DIB pixel (column, buffer row), or nullopt past the buffer.
std::optional<QRgb> DibPixel(const BITMAPINFO& info, const std::uint8_t* bits, int column, int row) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  const int d = h.biBitCount;
  const std::uint64_t rowLength = (static_cast<std::uint64_t>(h.biWidth) * d + 31) / 32 * 4;
  if ((static_cast<std::uint64_t>(row) + 1) * rowLength > h.biSizeImage) return std::nullopt;
  const std::uint8_t* line = bits + rowLength * static_cast<std::uint64_t>(row);
  if (d == 24) {
    const std::uint8_t* p = line + column * 3;
    return qRgb(p[2], p[1], p[0]);
  }
  const std::uint64_t bit = static_cast<std::uint64_t>(column) * d;
  const unsigned index = (line[bit / 8] >> (8 - d - bit % 8)) & ((1u << d) - 1u);
  const std::size_t used = h.biClrUsed != 0 ? h.biClrUsed : (std::size_t{1} << d);
  if (index >= used || index >= info.bmiColors.size()) return qRgb(0, 0, 0);
  const RGBQUAD& q = info.bmiColors[index];
  return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

struct Call {
  int x, y, destW, destH, xSrc, ySrc, srcW, srcH;
};

// What the call should leave on a sentinel canvas: destination pixel (dx, dy)
// shows source column xSrc + dx * srcW / destW of the row dy * srcH / destH
// counted down from the top of the source rectangle; pixels outside the
// bitmap, its buffer or the clip keep the sentinel.
QImage Expected(QSize size, const BITMAPINFO& info, const std::uint8_t* bits, const Call& c,
                const QRegion& clip) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(kSentinel);
  const QRegion area = clip.isEmpty() ? QRegion(image.rect()) : clip & image.rect();
  for (int py = 0; py < size.height(); ++py) {
    for (int px = 0; px < size.width(); ++px) {
      const long long dx = px - c.x, dy = py - c.y;
      if (dx < 0 || dy < 0 || dx >= c.destW || dy >= c.destH || !area.contains(QPoint(px, py))) continue;
      const long long column = c.xSrc + dx * c.srcW / c.destW;
      const long long row = c.ySrc + c.srcH - 1 - dy * c.srcH / c.destH;
      if (column < 0 || column >= info.bmiHeader.biWidth || row < 0 || row >= info.bmiHeader.biHeight) continue;
      if (const auto colour = DibPixel(info, bits, static_cast<int>(column), static_cast<int>(row))) {
        image.setPixel(px, py, *colour);
      }
    }
  }
  return image;
}

QImage Drawn(QSize size, QImage::Format format, qreal dpr, const BITMAPINFO& info, const std::uint8_t* bits,
             const Call& c, const QRegion& clip) {
  QImage image(size, format);
  image.fill(kSentinel);
  image.setDevicePixelRatio(dpr);
  {
    QPainter painter(&image);
    PainterDeviceContext dc(painter);
    // The device context works in device pixels; so does this clip.
    if (!clip.isEmpty()) painter.setClipRegion(clip);
    dc.StretchDIBits(c.x, c.y, c.destW, c.destH, c.xSrc, c.ySrc, c.srcW, c.srcH, bits, info);
  }
  image.setDevicePixelRatio(1.0);
  return image.convertToFormat(QImage::Format_RGB32);
}

void ExpectSame(const QImage& got, const QImage& want) {
  ASSERT_EQ(got.size(), want.size());
  for (int y = 0; y < want.height(); ++y) {
    const auto* g = reinterpret_cast<const QRgb*>(got.constScanLine(y));
    const auto* e = reinterpret_cast<const QRgb*>(want.constScanLine(y));
    for (int x = 0; x < want.width(); ++x) ASSERT_EQ(g[x], e[x]) << "at " << x << "," << y;
  }
}

// The converted bitmaps of one note per depth, the last ones with colour
// tables of their own and run-length compressed.
class Bitmaps {
 public:
  Bitmaps() {
    w::NoteDb db;
    int id = 1;
    for (const int depth : {1, 2, 4, 8}) {
      db.record(w::Record(id++).body(w::Body().picture(w::TestPicture(160, 124, depth, 3))));
    }
    std::vector<w::Rgb> table;
    for (int i = 0; i < 16; ++i) table.push_back(w::Rgb{static_cast<std::uint8_t>(i * 16), 200, static_cast<std::uint8_t>(255 - i)});
    db.record(w::Record(id++).body(
        w::Body().picture(w::TestPicture(160, 124, 4, 9), w::PayloadOptions().table(table).compress())));
    // A table shorter than the depth: indices past it show black.
    db.record(w::Record(id++).body(
        w::Body().picture(w::TestPicture(37, 23, 8, 4), w::PayloadOptions().table({{255, 0, 0}, {0, 0, 255}}))));
    (void)vobix::testing::LoadNoteBytes(database, db.bytes());
    for (const auto& note : database.m_notes) {
      for (const auto& e : note->m_elements) {
        if (e->IsKindOf<CVobixBitmap>()) all.push_back(&static_cast<const CVobixBitmap&>(*e));
      }
    }
  }
  CVobixDatabase database;
  std::vector<const CVobixBitmap*> all;
};

TEST(StretchTarget, NoteBitmapsMatchTheReferenceExpansion) {
  Bitmaps bitmaps;
  ASSERT_EQ(bitmaps.all.size(), 6u);
  const QSize canvas(611, 433);
  const QRegion twoRects = QRegion(17, 9, 203, 151) + QRegion(250, 101, 331, 77);
  struct Case {
    int x, y, scale;
  };
  // Whole-number scales at odd places: inside, over the top-left corner,
  // past the bottom-right, and wider than the canvas.
  const Case cases[] = {{7, 5, 1}, {-13, -9, 2}, {433, 391, 3}, {1, 1, 3}, {-301, -77, 5}, {-5, 3, 14}};
  for (const CVobixBitmap* bmp : bitmaps.all) {
    for (const Case& k : cases) {
      for (const QRegion& clip : {QRegion(), twoRects}) {
        SCOPED_TRACE(::testing::Message() << "depth " << int(bmp->m_depth) << " " << int(bmp->m_width) << "x"
                                          << int(bmp->m_height) << " at " << k.x << "," << k.y << " scale "
                                          << k.scale << (clip.isEmpty() ? "" : " clipped"));
        const Call c{k.x, k.y, k.scale * bmp->m_width, k.scale * bmp->m_height, 0, 0, bmp->m_width, bmp->m_height};
        const HeldDib held = bmp->Hold();
        const QImage want = Expected(canvas, *held.info(), held.bits(), c, clip);
        ExpectSame(Drawn(canvas, QImage::Format_RGB32, 1.0, *held.info(), held.bits(), c, clip), want);
      }
    }
  }
}

TEST(StretchTarget, EveryTargetFormatAndDevicePixelRatioGetsTheSamePixels) {
  Bitmaps bitmaps;
  const CVobixBitmap& bmp = *bitmaps.all.at(3);  // 8 bits
  const QSize canvas(500, 377);
  const Call c{3, 2, 160 * 3, 124 * 3, 0, 0, 160, 124};
  const QRegion clip(41, 30, 97, 201);
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_RGB888}) {
    for (const qreal dpr : {1.0, 1.25, 2.0}) {
      for (const QRegion& r : {QRegion(), clip}) {
        SCOPED_TRACE(::testing::Message() << "format " << format << " dpr " << dpr << (r.isEmpty() ? "" : " clipped"));
        const HeldDib held = bmp.Hold();
        ExpectSame(Drawn(canvas, format, dpr, *held.info(), held.bits(), c, r),
                   Expected(canvas, *held.info(), held.bits(), c, r));
      }
    }
  }
}

TEST(StretchTarget, OtherStretchesSourceRectanglesAndHoles) {
  // A 24-bit DIB of 11 x 7 whose buffer holds only its bottom 6 rows, besides
  // a 4-bit note bitmap: stretches that are not whole numbers, a source
  // rectangle inside the bitmap, and ones that run past it (those pixels
  // keep what was there).
  BITMAPINFO direct;
  direct.bmiHeader.biWidth = 11;
  direct.bmiHeader.biHeight = 7;
  direct.bmiHeader.biBitCount = 24;
  const std::uint32_t row = (11 * 24 + 31) / 32 * 4;
  std::vector<std::uint8_t> pixels(row * 6);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
  direct.bmiHeader.biSizeImage = static_cast<std::uint32_t>(pixels.size());
  Bitmaps bitmaps;
  const CVobixBitmap& bmp = *bitmaps.all.at(2);
  struct Source {
    const BITMAPINFO* info;
    const std::uint8_t* bits;
  };
  const HeldDib held = bmp.Hold();
  const Source sources[] = {{&direct, pixels.data()}, {held.info(), held.bits()}};
  const Call calls[] = {
      {5, 4, 27, 18, 0, 0, 11, 7},      // 2.45 x 2.57
      {9, 2, 300, 211, 2, 1, 7, 4},      // part of the bitmap
      {-4, 6, 88, 70, 6, 3, 9, 6},      // runs past the right and the top
      {12, 10, 5, 3, 0, 0, 11, 7},      // shrunk
      {20, 30, 160, 124, -3, -2, 40, 31},  // starts left of and below the bitmap
  };
  const QSize canvas(331, 251);
  for (const Source& s : sources) {
    for (const Call& c : calls) {
      for (const QRegion& clip : {QRegion(), QRegion(30, 20, 150, 40) + QRegion(7, 90, 60, 90)}) {
        SCOPED_TRACE(::testing::Message() << s.info->bmiHeader.biBitCount << " bits, " << c.destW << "x" << c.destH
                                          << " from " << c.srcW << "x" << c.srcH << " at " << c.xSrc << ","
                                          << c.ySrc << (clip.isEmpty() ? "" : " clipped"));
        ExpectSame(Drawn(canvas, QImage::Format_RGB32, 1.0, *s.info, s.bits, c, clip),
                   Expected(canvas, *s.info, s.bits, c, clip));
      }
    }
  }
}

}  // namespace
}  // namespace vobix

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
