// CVobixNote::Draw through the QPainter device context into a QImage: the
// frame ring and every handheld pixel an exact s x s block, whatever the
// device-pixel ratio.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_database.h"
#include "render/painter_device_context.h"
#include "render/pixel_device_context.h"
#include "tests/notedb/load_bytes.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix {
namespace {

namespace w = vobix::writer;

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

// Loads a database of one record with this body; the note is its first.
class OneNote {
 public:
  explicit OneNote(const w::Body& body) {
    (void)vobix::testing::LoadNoteBytes(db, w::NoteDb().record(w::Record(7).body(body)).bytes());
  }
  CVobixNote& note() { return *db.m_notes.at(0); }
  const CVobixBitmap& bitmap(std::size_t i) {
    std::size_t seen = 0;
    for (const auto& e : note().m_elements) {
      if (e->IsKindOf<CVobixBitmap>() && seen++ == i) return static_cast<const CVobixBitmap&>(*e);
    }
    ADD_FAILURE() << "the note has no bitmap " << i;
    std::abort();
  }
  CVobixDatabase db;
};

QRgb PaletteColour(const CVobixBitmap& b, unsigned index) {
  const RGBQUAD& q = b.m_pInfo->bmiColors.at(index);
  return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kWhite);
  return image;
}

void DrawInto(QImage& image, CVobixNote& note, int x, int y, int s) {
  QPainter painter(&image);
  PainterDeviceContext dc(painter);
  note.Draw(dc, x, y, s);
}

// The ring just outside the 160s x 124s area at (x, y), and white beyond it.
void ExpectRing(const QImage& img, int x, int y, int s) {
  const int l = x - 1, t = y - 1, r = x + 160 * s, b = y + 124 * s;
  for (int i = l; i <= r; ++i) {
    ASSERT_EQ(img.pixel(i, t), kBlack) << "top " << i;
    ASSERT_EQ(img.pixel(i, b), kBlack) << "bottom " << i;
    if (t > 0) {
      ASSERT_EQ(img.pixel(i, t - 1), kWhite) << "above " << i;
    }
    if (b + 1 < img.height()) {
      ASSERT_EQ(img.pixel(i, b + 1), kWhite) << "below " << i;
    }
  }
  for (int j = t; j <= b; ++j) {
    ASSERT_EQ(img.pixel(l, j), kBlack) << "left " << j;
    ASSERT_EQ(img.pixel(r, j), kBlack) << "right " << j;
    if (l > 0) {
      ASSERT_EQ(img.pixel(l - 1, j), kWhite) << "left of " << j;
    }
    if (r + 1 < img.width()) {
      ASSERT_EQ(img.pixel(r + 1, j), kWhite) << "right of " << j;
    }
  }
}

TEST(Draw, AStretchPlannedAheadDrawsAsOneUnplanned) {
  OneNote one(w::Body().picture(w::TestPicture(160, 124, 8, 5)));
  const HeldDib dib = one.bitmap(0).Hold();
  ASSERT_TRUE(dib);
  for (const bool gather : {false, true}) {
    SCOPED_TRACE(gather ? "gathered" : "at once");
    // Planned ahead at (planX, 7), or not at all; drawn at (5, 7).
    const auto paint = [&](int planX) {
      QImage img = Canvas(400, 300);
      QPainter painter(&img);
      {
        PainterDeviceContext dc(painter);
        if (gather) dc.GatherWrites();
        if (planX >= 0) {
          const DibStretcher* plan = dc.PlanStretch(planX, 7, 320, 248, 0, 0, 160, 124, dib.bits(), *dib.info());
          EXPECT_NE(plan, nullptr);
          EXPECT_EQ(dc.PlanStretch(planX, 7, 320, 248, 0, 0, 160, 124, dib.bits(), *dib.info()), plan);
        }
        EXPECT_EQ(dc.StretchDIBits(5, 7, 320, 248, 0, 0, 160, 124, dib.bits(), *dib.info()), 124);
      }
      painter.end();
      return img;
    };
    const QImage unplanned = paint(-1);
    ASSERT_NE(unplanned, Canvas(400, 300));
    EXPECT_EQ(paint(5), unplanned) << "the plan made ahead";
    EXPECT_EQ(paint(60), unplanned) << "a plan for another place";
  }
}

TEST(Draw, RingAndExactBlocksAtManyScales) {
  const w::Picture pic = w::TestPicture(160, 124, 4, 3);
  OneNote one(w::Body().picture(pic));
  const CVobixBitmap& bmp = one.bitmap(0);
  for (const int s : {1, 2, 3, 7, 13, 22, 29}) {
    SCOPED_TRACE(::testing::Message() << "scale " << s);
    const int x = 5, y = 9;
    QImage img = Canvas(160 * s + 12, 124 * s + 20);
    DrawInto(img, one.note(), x, y, s);
    EXPECT_EQ(one.note().m_nScale, s);
    ExpectRing(img, x, y, s);
    for (int py = 0; py < 124 * s; ++py) {
      const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y + py));
      for (int px = 0; px < 160 * s; ++px) {
        const QRgb want = PaletteColour(bmp, pic.pixels[static_cast<std::size_t>(py / s) * 160 + px / s]);
        ASSERT_EQ(line[x + px], want) << px << "," << py;
      }
    }
  }
}

TEST(Draw, WorksInDevicePixelsWhateverTheDevicePixelRatio) {
  const w::Picture pic = w::TestPicture(160, 124, 8, 5);
  OneNote one(w::Body().picture(pic));
  const CVobixBitmap& bmp = one.bitmap(0);
  for (const qreal dpr : {1.25, 1.5, 2.0}) {
    SCOPED_TRACE(dpr);
    QImage img = Canvas(500, 400);
    img.setDevicePixelRatio(dpr);
    DrawInto(img, one.note(), 3, 4, 3);
    ExpectRing(img, 3, 4, 3);
    for (int py = 0; py < 124 * 3; py += 1)
      for (int px = 0; px < 160 * 3; px += 1)
        ASSERT_EQ(img.pixel(3 + px, 4 + py), PaletteColour(bmp, pic.pixels[(py / 3) * 160 + px / 3]))
            << px << "," << py;
  }
}

TEST(Draw, BitmapPlacementAndOrder) {
  // A 40 x 20 picture of colour 3 over a full 160 x 124 one of colour 1,
  // placed by its element at (100, 50): it is drawn at the origin anyway,
  // over the earlier one, with the earlier one still showing elsewhere.
  const w::Picture big(160, 124, 2, 1);
  const w::Picture small(40, 20, 2, 3);
  w::Body body;
  body.picture(big);
  body.bitmap(100, 50, 40, 20, 2, w::MakePayload(small));
  OneNote one(body);
  const QRgb c1 = PaletteColour(one.bitmap(0), 1);
  const QRgb c3 = PaletteColour(one.bitmap(1), 3);
  ASSERT_NE(c1, c3);
  const int s = 2;
  QImage img = Canvas(400, 300);
  DrawInto(img, one.note(), 10, 10, s);
  ExpectRing(img, 10, 10, s);
  EXPECT_EQ(img.pixel(10, 10), c3);
  EXPECT_EQ(img.pixel(10 + 40 * s - 1, 10 + 20 * s - 1), c3);
  EXPECT_EQ(img.pixel(10 + 40 * s, 10), c1);
  EXPECT_EQ(img.pixel(10, 10 + 20 * s), c1);
  EXPECT_EQ(img.pixel(10 + 160 * s - 1, 10 + 124 * s - 1), c1);

  // Alone, the small one leaves the background to its right and below.
  OneNote alone(w::Body().bitmap(100, 50, 40, 20, 2, w::MakePayload(small)));
  QImage img2 = Canvas(400, 300);
  DrawInto(img2, alone.note(), 10, 10, s);
  ExpectRing(img2, 10, 10, s);
  EXPECT_EQ(img2.pixel(10 + 40 * s - 1, 10), c3);
  EXPECT_EQ(img2.pixel(10 + 40 * s, 10), kWhite);
  EXPECT_EQ(img2.pixel(10, 10 + 20 * s), kWhite);
}

TEST(Draw, NoteWithoutBitmapsShowsOnlyItsFrame) {
  OneNote one(w::Body().line(0, 0, 159, 123).text(1, 1, 50, 10, 0, "hello").pen(1).colour(3));
  QImage img = Canvas(200, 160);
  DrawInto(img, one.note(), 20, 17, 1);
  ExpectRing(img, 20, 17, 1);
  for (int py = 0; py < 124; ++py)
    for (int px = 0; px < 160; ++px) ASSERT_EQ(img.pixel(20 + px, 17 + py), kWhite);
}

TEST(Draw, LargerBitmapRunsPastTheFrame) {
  // The element header says 200 x 130 (within a byte): drawn in full, past
  // the ring, and the ring is drawn before it.
  const w::Picture pic(200, 130, 1, 1);
  OneNote one(w::Body().picture(pic));
  QImage img = Canvas(260, 180);
  DrawInto(img, one.note(), 10, 10, 1);
  const QRgb ink = PaletteColour(one.bitmap(0), 1);
  EXPECT_EQ(img.pixel(10 + 199, 10 + 129), ink);
  EXPECT_EQ(img.pixel(10 + 200, 10), kWhite);
}

// The note drawn as the view draws it (an erase around the drawing area,
// then the note), its writes gathered into one pass or not: every pixel the
// same, whatever the target's format, device-pixel ratio and clip, the
// note's place (partly or wholly off the target), scale and depth.
QImage ViewLikePaint(QSize size, QImage::Format format, qreal dpr, const QRegion& clip, CVobixNote& note, int x,
                     int y, int s, const QColor& background, bool gather, bool hole, bool diagonal) {
  QImage image(size, format);
  image.fill(0xFF3A7F21u);
  image.setDevicePixelRatio(dpr);
  {
    QPainter painter(&image);
    PainterDeviceContext dc(painter);
    if (!clip.isEmpty()) painter.setClipRegion(clip);
    if (gather) dc.GatherWrites();
    dc.FillExcept(background, hole ? QRect(x, y, 160 * s, 124 * s) : QRect());
    if (diagonal) {
      // Far more single pixels than one pass gathers.
      dc.MoveTo(x - 7, y + 3);
      dc.LineTo(x + 90, y + 61);
    }
    note.Draw(dc, x, y, s);
  }
  image.setDevicePixelRatio(1.0);
  return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(Draw, GatheredWritesLeaveTheSamePixels) {
  w::Body body;
  body.picture(w::TestPicture(160, 124, 8, 2));
  // A second, smaller bitmap over the first: a pass of its own.
  body.bitmap(0, 0, 37, 23, 1, w::MakePayload(w::TestPicture(37, 23, 1, 6)));
  std::vector<std::unique_ptr<OneNote>> notes;
  for (const int depth : {1, 2, 4}) notes.push_back(std::make_unique<OneNote>(w::Body().picture(w::TestPicture(160, 124, depth, 4))));
  notes.push_back(std::make_unique<OneNote>(body));
  struct Case {
    QSize size;
    int x, y, s;
    QImage::Format format;
    qreal dpr;
    QRegion clip;
  };
  const QRegion bands = QRegion(3, 2, 211, 40) + QRegion(50, 90, 97, 123) + QRegion(180, 150, 1, 77);
  const Case cases[] = {
      {{163, 147}, 1, 11, 1, QImage::Format_RGB32, 1.0, {}},                // the smallest fit
      {{331, 257}, 5, 4, 2, QImage::Format_RGB32, 1.0, bands},              // odd size, clipped
      {{517, 401}, 17, 13, 3, QImage::Format_ARGB32_Premultiplied, 1.0, {}},
      {{300, 201}, -41, -29, 3, QImage::Format_ARGB32, 1.0, bands},         // larger than the target
      {{250, 190}, 180, 150, 2, QImage::Format_RGB32, 1.0, {}},             // mostly past the bottom-right
      {{401, 333}, 3, 2, 2, QImage::Format_RGB32, 1.25, bands},            // scaled device pixels
      {{257, 211}, 1, 1, 1, QImage::Format_RGB888, 1.0, bands},            // not 32-bit: drawn at once
  };
  const QColor backgrounds[] = {QColor(255, 255, 255), QColor::fromRgbF(0.3f, 0.55f, 0.71f), QColor(10, 20, 30, 128)};
  for (std::size_t n = 0; n < notes.size(); ++n) {
    for (const Case& c : cases) {
      for (const QColor& bg : backgrounds) {
        for (const bool hole : {false, true}) {
          for (const bool diagonal : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "note " << n << ", " << c.size.width() << "x" << c.size.height()
                                            << " at " << c.x << "," << c.y << " scale " << c.s << " format "
                                            << c.format << " dpr " << c.dpr << (c.clip.isEmpty() ? "" : " clipped")
                                            << " background " << bg.name(QColor::HexArgb).toStdString()
                                            << (hole ? " hole" : "") << (diagonal ? " diagonal" : ""));
            CVobixNote& note = notes[n]->note();
            const QImage want = ViewLikePaint(c.size, c.format, c.dpr, c.clip, note, c.x, c.y, c.s, bg, false, hole, diagonal);
            const QImage got = ViewLikePaint(c.size, c.format, c.dpr, c.clip, note, c.x, c.y, c.s, bg, true, hole, diagonal);
            ASSERT_EQ(got.size(), want.size());
            for (int py = 0; py < want.height(); ++py)
              for (int px = 0; px < want.width(); ++px) ASSERT_EQ(got.pixel(px, py), want.pixel(px, py)) << px << "," << py;
          }
        }
      }
    }
  }
}

// The device context over plain memory (the PDF's pictures) and the one
// over QPainter (the view, Print) draw the same pixels: the ring, the blocks,
// bitmaps of every depth and size, in order, and what lies outside them.
TEST(Draw, MemoryContextDrawsWhatThePainterDraws) {
  const std::vector<w::Rgb> ownColours = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {90, 90, 0}};
  struct Case {
    const char* what;
    w::Body body;
  };
  const std::vector<Case> cases = {
      {"1 bit", w::Body().picture(w::TestPicture(160, 124, 1, 1))},
      {"2 bit, compressed", w::Body().picture(w::TestPicture(160, 124, 2, 2), w::PayloadOptions().compress())},
      {"4 bit, own colours", w::Body().picture(w::TestPicture(160, 124, 4, 3), w::PayloadOptions().table(ownColours))},
      {"8 bit", w::Body().picture(w::TestPicture(160, 124, 8, 4))},
      {"smaller, then larger over it",
       w::Body().picture(w::TestPicture(170, 130, 8, 5)).picture(w::TestPicture(40, 30, 4, 6))},
      {"no bitmap", w::Body().line(1, 2, 30, 40)},
  };
  for (const Case& c : cases) {
    OneNote one(c.body);
    for (int s : {1, 3}) {
      SCOPED_TRACE(::testing::Message() << c.what << " at scale " << s);
      const NoteImage memory = DrawNoteImage(one.note(), s, kWhite);
      QImage painted = Canvas(160 * s + 2, 124 * s + 2);
      DrawInto(painted, one.note(), 1, 1, s);
      ASSERT_EQ(memory.width, painted.width());
      ASSERT_EQ(memory.height, painted.height());
      for (int y = 0; y < memory.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
        for (int x = 0; x < memory.width; ++x) {
          ASSERT_EQ(memory.pixels[static_cast<std::size_t>(y * memory.width + x)], row[x]) << x << "," << y;
        }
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
