// vobix-make-sample: writes a note database file of recognisable drawings
// (a face, a house, a boat, handwriting, a sun over a tree) at depths 1, 2, 4
// and 8, some run-length compressed, some with their own colour table, mixed
// with lines, texts, pen and colour changes. The notes are drawn in code, so
// nothing binary lives in the source tree.
//
//   vobix-make-sample OUTFILE [--notes N] [--variant NAME]
//
// The default (8 notes, variant "sample") is the bundled sample database.
// Other variants give other record ids and other drawings, for the databases
// of further handheld users.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/note_area.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace {

using namespace vobix::writer;

using vobix::kNoteHeight;
using vobix::kNoteWidth;

// Palette indexes a drawing uses: outline, and three fills.
struct Inks {
  std::uint8_t line;
  std::uint8_t fill1;
  std::uint8_t fill2;
  std::uint8_t fill3;
};

// The index of a colour of the handheld's 8-bit system palette, from its
// levels 0 (FF) to 5 (00) of red, green and blue (black is 255).
std::uint8_t SystemIndex(int r, int g, int b) {
  if (r == 5 && g == 5 && b == 5) return 255;
  return static_cast<std::uint8_t>((b / 3) * 108 + r * 18 + (b % 3) * 6 + g);
}

Inks DefaultInks(int depth) {
  switch (depth) {
    case 1: return {1, 0, 1, 1};
    case 2: return {3, 2, 1, 2};
    case 4: return {15, 9, 5, 12};
    default: return {255, SystemIndex(5, 1, 5), SystemIndex(0, 0, 5), SystemIndex(0, 5, 5)};  // green, yellow, red
  }
}

// Own colour tables: white first and black last, as the default ones.
std::vector<Rgb> OwnTable(int depth) {
  if (depth == 2) return {{255, 255, 255}, {40, 120, 220}, {230, 170, 40}, {0, 0, 0}};
  if (depth == 4) {
    return {{255, 255, 255}, {255, 240, 200}, {250, 200, 60}, {240, 120, 40}, {220, 40, 40},
            {160, 40, 120},  {90, 60, 180},   {40, 90, 200},  {40, 160, 220}, {40, 180, 120},
            {60, 140, 40},   {130, 90, 40},   {90, 60, 30},   {120, 120, 120}, {60, 60, 60},
            {0, 0, 0}};
  }
  // Used at depth 8: a short table of six entries, the rest of the indexes unused.
  return {{255, 255, 255}, {250, 210, 160}, {200, 60, 60}, {60, 120, 200}, {90, 170, 90}, {0, 0, 0}};
}

Inks OwnInks(int depth) {
  if (depth == 2) return {3, 1, 2, 1};
  if (depth == 4) return {15, 2, 7, 10};
  return {5, 1, 2, 3};
}

void Arc(Picture& pic, int cx, int cy, int rx, int ry, double from, double to, std::uint8_t ink) {
  constexpr int kSteps = 48;
  int px = 0, py = 0;
  for (int i = 0; i <= kSteps; ++i) {
    const double a = from + (to - from) * i / kSteps;
    const int x = cx + static_cast<int>(std::lround(rx * std::cos(a)));
    const int y = cy + static_cast<int>(std::lround(ry * std::sin(a)));
    if (i > 0) pic.line(px, py, x, y, ink);
    px = x;
    py = y;
  }
}

void FillTriangle(Picture& pic, int x1, int y1, int x2, int y2, int x3, int y3, std::uint8_t ink) {
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      const auto side = [&](int ax, int ay, int bx, int by) {
        return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
      };
      const int d1 = side(x1, y1, x2, y2), d2 = side(x2, y2, x3, y3), d3 = side(x3, y3, x1, y1);
      const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
      if (!(neg && pos)) pic.set(x, y, ink);
    }
  }
}

void DrawFace(Picture& pic, const Inks& k, unsigned seed) {
  const int cx = 80 + static_cast<int>(seed % 7) - 3;
  pic.ellipse(cx, 62, 46, 50, k.fill1, true);
  pic.ellipse(cx, 62, 46, 50, k.line, false);
  pic.ellipse(cx - 16, 48, 6, 8, k.line, true);
  pic.ellipse(cx + 16, 48, 6, 8, k.line, true);
  pic.line(cx, 56, cx - 4, 72, k.line);
  pic.line(cx - 4, 72, cx + 3, 72, k.line);
  Arc(pic, cx, 78, 24, 14, 0.3, 2.84, k.line);
  pic.ellipse(cx - 28, 76, 6, 4, k.fill3, true);
  pic.ellipse(cx + 28, 76, 6, 4, k.fill3, true);
}

void DrawHouse(Picture& pic, const Inks& k, unsigned seed) {
  const int left = 30 + static_cast<int>(seed % 11);
  pic.rect(left, 58, 100, 60, k.fill1, true);
  pic.rect(left, 58, 100, 60, k.line, false);
  FillTriangle(pic, left - 8, 58, left + 50, 14, left + 108, 58, k.fill2);
  pic.line(left - 8, 58, left + 50, 14, k.line);
  pic.line(left + 50, 14, left + 108, 58, k.line);
  pic.line(left - 8, 58, left + 108, 58, k.line);
  pic.rect(left + 42, 84, 18, 34, k.fill3, true);
  pic.rect(left + 42, 84, 18, 34, k.line, false);
  for (int wx : {left + 12, left + 70}) {
    pic.rect(wx, 70, 18, 16, 0, true);
    pic.rect(wx, 70, 18, 16, k.line, false);
    pic.line(wx + 9, 70, wx + 9, 85, k.line);
    pic.line(wx, 78, wx + 17, 78, k.line);
  }
  pic.rect(left + 72, 22, 10, 22, k.line, true);  // chimney
}

void DrawBoat(Picture& pic, const Inks& k, unsigned seed) {
  const int shift = static_cast<int>(seed % 13);
  for (int y = 96; y < kNoteHeight; ++y) pic.line(0, y, kNoteWidth - 1, y, k.fill1);  // sea
  for (int x = 0; x < kNoteWidth; x += 16) Arc(pic, x + 8, 96, 8, 4, 3.14159, 6.28318, k.line);
  FillTriangle(pic, 30 + shift, 84, 130 + shift, 84, 112 + shift, 100, k.fill3);
  FillTriangle(pic, 30 + shift, 84, 48 + shift, 100, 112 + shift, 100, k.fill3);
  pic.line(30 + shift, 84, 130 + shift, 84, k.line);
  pic.line(30 + shift, 84, 48 + shift, 100, k.line);
  pic.line(130 + shift, 84, 112 + shift, 100, k.line);
  pic.line(80 + shift, 10, 80 + shift, 84, k.line);  // mast
  FillTriangle(pic, 82 + shift, 12, 82 + shift, 78, 124 + shift, 78, k.fill2);
  pic.line(82 + shift, 12, 124 + shift, 78, k.line);
  FillTriangle(pic, 78 + shift, 20, 78 + shift, 78, 46 + shift, 78, k.fill2);
  pic.line(78 + shift, 20, 46 + shift, 78, k.line);
}

void DrawHandwriting(Picture& pic, const Inks& k, unsigned seed) {
  for (int row = 0; row < 9; ++row) {
    const int y = 8 + row * 12;
    pic.line(4, y + 9, kNoteWidth - 5, y + 9, k.fill2);
    pic.squiggles(6, y, 4 + static_cast<int>((seed + static_cast<unsigned>(row) * 7) % 20), k.line,
                  seed * 31 + static_cast<unsigned>(row));
  }
}

void DrawSunAndTree(Picture& pic, const Inks& k, unsigned seed) {
  const int sx = 120 - static_cast<int>(seed % 9);
  pic.ellipse(sx, 28, 16, 16, k.fill2, true);
  for (int i = 0; i < 12; ++i) {
    const double a = i * 3.14159 / 6;
    pic.line(sx + static_cast<int>(22 * std::cos(a)), 28 + static_cast<int>(22 * std::sin(a)),
             sx + static_cast<int>(30 * std::cos(a)), 28 + static_cast<int>(30 * std::sin(a)), k.line);
  }
  pic.rect(38, 70, 12, 46, k.line, true);
  pic.ellipse(44, 52, 30, 28, k.fill1, true);
  pic.ellipse(44, 52, 30, 28, k.line, false);
  pic.line(0, 116, kNoteWidth - 1, 116, k.line);
}

using DrawFn = void (*)(Picture&, const Inks&, unsigned);
constexpr DrawFn kDrawings[] = {DrawFace, DrawHouse, DrawBoat, DrawHandwriting, DrawSunAndTree};
constexpr const char* kTitles[] = {"Face", "House", "Boat", "Notes", "Sun"};

// How the notes of the sample cycle through depths and storage forms.
struct NotePlan {
  int drawing;
  int depth;
  bool compressed;
  bool ownTable;
};
constexpr NotePlan kPlans[] = {
    {0, 1, false, false}, {1, 2, true, false}, {2, 4, false, true}, {3, 1, true, false},
    {4, 8, true, false},  {0, 8, false, true}, {1, 4, true, false}, {2, 2, true, true},
};

unsigned HashName(const std::string& name) {
  unsigned h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

Record MakeNote(int index, unsigned variant, std::int64_t recordId) {
  const std::size_t planCount = std::size(kPlans);
  const std::size_t shift = variant == 0 ? 0 : variant % planCount;
  const NotePlan& plan = kPlans[(static_cast<std::size_t>(index) + shift) % planCount];
  const unsigned seed = variant + static_cast<unsigned>(index) * 17u;
  Picture pic(kNoteWidth, kNoteHeight, plan.depth, 0);
  const Inks inks = plan.ownTable ? OwnInks(plan.depth) : DefaultInks(plan.depth);
  kDrawings[plan.drawing](pic, inks, seed);

  PayloadOptions options;
  options.compressed = plan.compressed;
  if (plan.ownTable) options.colourTable = OwnTable(plan.depth);

  Body body(32 + static_cast<std::uint16_t>(index % 3));
  // The handheld application puts the pen and colour ahead of what it draws;
  // every third note also carries a stroke and a typed caption.
  body.pen(static_cast<std::uint8_t>(index % 4)).colour(static_cast<std::uint16_t>(index));
  if (index % 3 == 0) {
    body.line(2, 2, 40, 20);
    const std::string caption = std::string(kTitles[plan.drawing]) + " " + std::to_string(index + 1);
    body.text(4, 110, 80, 12, 0, caption);
  }
  if (index % 4 == 2) {
    const Bytes extra{'v', 'o', 'b', 'x'};
    body.other(9, extra);
  }
  body.picture(pic, options);
  return Record(recordId).body(body);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes a note database file of sample notes."};
  std::string outFile;
  int notes = 8;
  std::string variantName = "sample";
  app.add_option("OUTFILE", outFile, "Note database file to write")->required();
  app.add_option("--notes", notes, "Number of notes")->check(CLI::Range(0, 5000));
  app.add_option("--variant", variantName, "Name of the variant (e.g. a handheld user's name)");
  CLI11_PARSE(app, argc, argv);

  const unsigned variant = variantName == "sample" ? 0u : HashName(variantName);
  const std::int64_t firstId = variant == 0 ? 101 : 1000 + static_cast<std::int64_t>(variant % 9000u) * 10;
  NoteDb db;
  for (int i = 0; i < notes; ++i) db.record(MakeNote(i, variant, firstId + i));
  if (!db.writeTo(outFile)) {
    std::fprintf(stderr, "vobix-make-sample: cannot write %s\n", outFile.c_str());
    return 1;
  }
  return 0;
}
