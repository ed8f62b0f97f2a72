// vobix-export --format pdf, read back with poppler's tools: one page per note
// in file order, each page's image the note's own pixels as the view draws
// them, the caption, the paper, the title, and failures that leave no file.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notedb/vobix_database.h"
#include "render/notes_pdf.h"
#include "render/pixel_device_context.h"
#include "tools/export/export_pdf.h"
#include "tests/tools/captured_run.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix {
namespace {

namespace fs = std::filesystem;
namespace w = vobix::writer;

using Ran = vobix::testing::CapturedRun;
using vobix::testing::ReadWholeFile;

std::string ReadText(const fs::path& path) { return ReadWholeFile(path); }

// A PNM image as pdfimages writes it (P4 bitmap, P5 grey, P6 colour), as
// 0xFFRRGGBB pixels.
struct Pnm {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// The header goes through stream extraction, but the pixels are read straight from the string at
// the offset where the stream stopped. It expects a header without comment lines and, for P5 and
// P6, one byte per sample: the maximum value is read just to step past it.
Pnm ReadPnm(const fs::path& path) {
  const std::string data = ReadText(path);
  std::istringstream in(data);
  std::string magic;
  Pnm image;
  int maxValue = 1;
  in >> magic >> image.width >> image.height;
  if (magic != "P4") in >> maxValue;
  // Exactly one whitespace byte parts the header from the pixels. Skipping whitespace in general
  // would also swallow leading pixel bytes that happen to equal a space or a newline.
  in.get();
  const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + in.tellg();
  // Only P4 pads its rows to whole bytes: 162 pixels take (162 + 7) / 8 = 21 bytes. The P5 and P6
  // branches index by y * width because their rows follow each other without padding.
  const std::size_t rowBytes = static_cast<std::size_t>(image.width + 7) / 8;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t r = 0, g = 0, b = 0;
      if (magic == "P4") {
        // The leftmost pixel sits in the highest bit, and a set bit is black. For x = 10 this
        // reads byte 1 of the row and shifts it right by 7 - 2 = 5.
        const bool black = (p[y * rowBytes + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
        r = g = b = black ? 0 : 255;
      } else if (magic == "P5") {
        r = g = b = p[y * image.width + x];
      } else {
        const unsigned char* q = p + 3 * (y * image.width + x);
        r = q[0], g = q[1], b = q[2];
      }
      // Pixels are appended row by row from the top with full alpha, so the vector can be compared
      // directly with the one DrawNoteImage returns.
      image.pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
    }
  }
  return image;
}

// Every test gets a temporary folder of its own that holds the note files, the PDFs, and the
// stdout.txt and stderr.txt of the last program run. Two tests count the entries in that folder,
// so a new helper that writes there changes their expected numbers.
class ExportPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so it needs a writable string, and the finished name is
    // then read back from that same string.
    std::string pattern = (fs::temp_directory_path() / "vobix-pdf-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Notes of every depth, compressed and plain, with their own colours, a
  // small bitmap over a large one, and one without any bitmap.
  static w::NoteDb Notes() {
    // Four entries for a picture whose 4-bit pixels can address sixteen, so the colour table is
    // shorter than its depth allows.
    const std::vector<w::Rgb> own = {{250, 0, 0}, {0, 160, 0}, {0, 0, 220}, {40, 40, 40}};
    w::NoteDb db;
    db.record(w::Record(11).body(w::Body().picture(w::TestPicture(160, 124, 1, 1))));
    db.record(w::Record(12).body(w::Body().picture(w::TestPicture(160, 124, 2, 2), w::PayloadOptions().compress())));
    db.record(w::Record(13).body(w::Body().picture(w::TestPicture(160, 124, 4, 3), w::PayloadOptions().table(own))));
    db.record(w::Record(14).body(w::Body().line(3, 3, 50, 60)));
    db.record(w::Record(15).body(
        w::Body().picture(w::TestPicture(160, 124, 8, 4)).picture(w::TestPicture(50, 40, 8, 5), w::PayloadOptions().compress())));
    return db;
  }

  fs::path Write(const std::string& name, const w::NoteDb& db) {
    const fs::path path = dir_ / name;
    EXPECT_TRUE(db.writeTo(path.string()));
    return path;
  }

  // Runs a program with these environment variables set (an empty value
  // unsets one) and the paper sources of the user's home kept out.
  Ran Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
    // The lambda runs in the forked child, so these changes never reach the test process or a
    // later run. The inherited settings are cleared first and the case's own are applied last,
    // which lets a case set one of the cleared names.
    return vobix::testing::RunCaptured(args, dir_, [&] {
      setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
      for (const char* name : {"PAPERSIZE", "PAPERCONF", "LC_ALL", "LC_PAPER"}) unsetenv(name);
      for (const auto& [name, value] : env) {
        if (value.empty()) unsetenv(name.c_str()); else setenv(name.c_str(), value.c_str(), 1);
      }
    });
  }

  Ran Export(std::vector<std::string> args, const std::map<std::string, std::string>& env = {}) {
    args.insert(args.begin(), VOBIX_EXPORT_BIN);
    return Start(args, env);
  }

  // pdfinfo's "Name: value" lines.
  std::map<std::string, std::string> Info(const fs::path& pdf) {
    // Each line is split at its first colon, so a value may contain colons itself. The padding
    // after the colon is dropped: "Pages:   5" becomes fields["Pages"] = "5", and a name with
    // nothing after it maps to an empty string.
    std::map<std::string, std::string> fields;
    std::istringstream in(Start({"pdfinfo", pdf.string()}).out);
    for (std::string line; std::getline(in, line);) {
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::size_t value = line.find_first_not_of(' ', colon + 1);
      fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return fields;
  }

  fs::path dir_;
};

TEST_F(ExportPdfTest, EveryNoteAPageWithItsPixelsCaptionAndTheFilesName) {
  // The space and the apostrophe are there on purpose: the name must come back unchanged as the
  // PDF's title. No quoting is needed, because the arguments go to execvp without a shell.
  const fs::path notes = Write("Ann's notes.dat", Notes());
  const fs::path pdf = dir_ / "all.pdf";
  const Ran run = Export({"--format", "pdf", "--page", "a4", notes.string(), pdf.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, pdf.string() + "\n");
  EXPECT_EQ(run.err, "vobix-export: 5 notes, 1 file written\n");

  auto info = Info(pdf);
  EXPECT_EQ(info["Pages"], "5");
  EXPECT_EQ(info["Title"], "Ann's notes.dat");
  EXPECT_EQ(info["Page size"], "595.276 x 841.89 pts (A4)");
  EXPECT_EQ(info.count("CreationDate"), 0u);

  const std::string text = Start({"pdftotext", "-layout", pdf.string(), "-"}).out;
  std::size_t at = 0;
  for (int n = 1; n <= 5; ++n) {
    // Each search starts where the previous caption was found, so the captions must also come in
    // page order. After a miss the position is npos, and the later searches miss too.
    at = text.find("Note " + std::to_string(n) + " of 5", at);
    EXPECT_NE(at, std::string::npos) << "caption of page " << n;
  }

  // One image a page, never smoothed, 162 x 126: the note and its ring at
  // the note's own resolution, 300 / 7 of them to the inch as Print gives it.
  const std::string list = Start({"pdfimages", "-list", pdf.string()}).out;
  std::istringstream rows(list);
  std::string line;
  // The table starts with a line of column names and a ruler line. Both must be consumed before
  // the numeric extraction below can work.
  std::getline(rows, line);
  std::getline(rows, line);
  int images = 0;
  // The third column is the image type, a word that is read into the spare string just to get past
  // it. The getline in the loop body drops the columns after yppi.
  for (int page, num, width, height; rows >> page >> num >> line >> width >> height;) {
    std::string color, comp, bpc, enc, interp, object, id, xppi, yppi;
    rows >> color >> comp >> bpc >> enc >> interp >> object >> id >> xppi >> yppi;
    std::getline(rows, line);
    ++images;
    // Comparing the page with the running count shows that the pages come in order with one image
    // each. The total after the loop catches a list from which no row could be parsed.
    EXPECT_EQ(page, images);
    EXPECT_EQ(width, 162);
    EXPECT_EQ(height, 126);
    EXPECT_EQ(interp, "no") << "page " << page;
    // 300 / 7 is about 42.86 pixels to the inch, which the list shows rounded to 43.
    EXPECT_EQ(xppi, "43");
  }
  EXPECT_EQ(images, 5);

  ASSERT_EQ(Start({"pdfimages", pdf.string(), (dir_ / "img").string()}).exitCode, 0);
  CVobixDatabase db;
  db.Clear();
  ASSERT_TRUE(db.Load(notes.string()).added);
  for (int i = 0; i < 5; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "img-%03d", i);
    fs::path file;
    // pdfimages picks the extension by the kind of image it found: bitmap, grey or colour. Any of
    // them will do here, since ReadPnm turns all three into the same pixel form.
    for (const char* ext : {".pbm", ".pgm", ".ppm"}) {
      if (fs::exists(dir_ / (std::string(name) + ext))) file = dir_ / (std::string(name) + ext);
    }
    ASSERT_FALSE(file.empty()) << name;
    const Pnm image = ReadPnm(file);
    const NoteImage expected = DrawNoteImage(*db.m_notes[static_cast<std::size_t>(i)], 1, 0xFFFFFFFFu);
    ASSERT_EQ(image.width, expected.width);
    ASSERT_EQ(image.height, expected.height);
    EXPECT_EQ(image.pixels, expected.pixels) << "note " << i + 1;
  }
}

TEST_F(ExportPdfTest, PaperFromTheOptionOrTheUsersSettings) {
  const fs::path notes = Write("notes.dat", Notes());
  const fs::path conf = dir_ / "papersize.conf";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // any export reads it. The comment line ahead of the name must be skipped by the reader.
  std::ofstream(conf) << "# chosen by the user\nletter\n";
  const std::string a4 = "595.276 x 841.89 pts (A4)";
  const std::string letter = "612 x 792 pts (letter)";
  struct Case {
    const char* what;
    std::vector<std::string> page;
    std::map<std::string, std::string> env;
    std::string size;
  };
  // Where a case gives two settings, they name different papers, so the resulting size tells which
  // one won. PAPERCONF says letter, for instance, while LC_PAPER alone would give A4.
  const std::vector<Case> cases = {
      {"--page letter", {"--page", "letter"}, {}, letter},
      {"--page over PAPERSIZE", {"--page", "a4"}, {{"PAPERSIZE", "letter"}}, a4},
      {"PAPERSIZE", {}, {{"PAPERSIZE", "letter"}}, letter},
      {"PAPERCONF", {}, {{"PAPERCONF", conf.string()}, {"LC_PAPER", "de_DE.UTF-8"}}, letter},
      {"LC_PAPER letter", {}, {{"LC_PAPER", "en_US.UTF-8"}}, letter},
      {"LC_PAPER A4", {}, {{"LC_PAPER", "de_DE.UTF-8"}}, a4},
      {"LC_ALL over LC_PAPER", {}, {{"LC_ALL", "en_CA.UTF-8"}, {"LC_PAPER", "de_DE.UTF-8"}}, letter},
  };
  for (const Case& c : cases) {
    const fs::path pdf = dir_ / "paper.pdf";
    std::vector<std::string> args = {"--format", "pdf", "--quiet"};
    args.insert(args.end(), c.page.begin(), c.page.end());
    args.insert(args.end(), {notes.string(), pdf.string()});
    // This has to stop the test: all cases write the same paper.pdf, and after a failed export
    // Info could read the page size of the case before.
    ASSERT_EQ(Export(args, c.env).exitCode, 0) << c.what;
    EXPECT_EQ(Info(pdf)["Page size"], c.size) << c.what;
  }
}

TEST_F(ExportPdfTest, TheSameNotesMakeTheSameBytes) {
  const fs::path notes = Write("notes.dat", Notes());
  ASSERT_EQ(Export({"--format", "pdf", "-q", notes.string(), (dir_ / "one.pdf").string()}).exitCode, 0);
  sleep(1);  // a date in the document would now differ
  ASSERT_EQ(Export({"--format", "pdf", "-q", notes.string(), (dir_ / "two.pdf").string()}).exitCode, 0);
  const std::string one = ReadText(dir_ / "one.pdf");
  // ReadText returns an empty string for a file it cannot open, so two missing files would
  // otherwise compare as equal.
  EXPECT_FALSE(one.empty());
  EXPECT_EQ(one, ReadText(dir_ / "two.pdf"));
}

TEST_F(ExportPdfTest, FailuresLeaveNoFileAndWrongCommandLinesExitWith64) {
  const fs::path notes = Write("notes.dat", Notes());
  fs::create_directory(dir_ / "taken.pdf");
  const Ran folder = Export({"--format", "pdf", notes.string(), (dir_ / "taken.pdf").string()});
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_NE(folder.err.find("taken.pdf: Is a directory"), std::string::npos) << folder.err;
  // The four entries are notes.dat, the folder taken.pdf, stdout.txt and stderr.txt.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4)
      << "no temporary file is left beside the notes, the folder and the captured output";

  const fs::path deep = dir_ / "made" / "for" / "it.pdf";
  EXPECT_EQ(Export({"--format", "pdf", "-q", notes.string(), deep.string()}).exitCode, 0);
  EXPECT_TRUE(fs::is_regular_file(deep));

  const fs::path empty = Write("empty.dat", w::NoteDb());
  EXPECT_EQ(Export({"--format", "pdf", empty.string(), (dir_ / "none.pdf").string()}).exitCode, 3);
  EXPECT_FALSE(fs::exists(dir_ / "none.pdf"));

  // An unknown paper, --page without the PDF format, --scale and --all-bitmaps with it, and a
  // missing output path. The failure message prints args[1] and args[2], so a case needs at least
  // three arguments.
  const std::vector<std::vector<std::string>> wrong = {
      {"--format", "pdf", "--page", "a5", notes.string(), "x.pdf"},
      {"--page", "letter", notes.string(), "out"},
      {"--format", "pdf", "--scale", "2", notes.string(), "x.pdf"},
      {"--format", "pdf", "--all-bitmaps", notes.string(), "x.pdf"},
      {"--format", "pdf", notes.string()},
  };
  for (const auto& args : wrong) EXPECT_EQ(Export(args).exitCode, 64) << args[1] << " " << args[2];
}

TEST_F(ExportPdfTest, AStoppedJobWritesNothing) {
  const fs::path notes = Write("notes.dat", Notes());
  CVobixDatabase db;
  db.Clear();
  ASSERT_TRUE(db.Load(notes.string()).added);
  const fs::path pdf = dir_ / "old.pdf";
  std::ofstream(pdf) << "the old file";
  std::size_t pages = 0;
  PdfExportJob job;
  job.path = pdf.string();
  job.title = "notes.dat";
  // The two callbacks share the counter by reference: progress records the pages done, and
  // stopRequested answers yes once that is 2. With five notes the job therefore stops in the
  // middle.
  job.progress = [&pages](std::size_t done, std::size_t) { pages = done; };
  job.stopRequested = [&pages] { return pages == 2; };
  EXPECT_EQ(WriteNotesPdf(db, job).status, NotesPdfOutcome::Status::kStopped);
  EXPECT_EQ(ReadText(pdf), "the old file");
  // Just notes.dat and old.pdf. The job runs inside this process, so there are no captured output
  // files to count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST(PdfPageLayout, PrintsScaleAndPlaceAt300DotsPerInch) {
  struct Case {
    PaperSize paper;
    double width, height, imageX;
  };
  // Print's placement on the whole page at 300 dpi: scale 7, the note's area
  // at x = (W - 1120) / 2 and y = 224 dots; the ring one handheld pixel (7
  // dots) outside it. 72 / 300 points a dot.
  for (const Case& c : {Case{PaperSize::kA4, 595.2756, 841.8898, (680 - 7) * 0.24},
                        Case{PaperSize::kLetter, 612, 792, (715 - 7) * 0.24}}) {
    // A4 is 2480 dots wide at 300 dpi, so the note's area starts at (2480 - 1120) / 2 = 680;
    // letter has 2550 dots, which gives 715. With the ring, the A4 image starts at 673 * 0.24 =
    // 161.52 points and is 162 * 7 * 0.24 = 272.16 points wide.
    const PdfPageLayout l = LayOutPdfPage(c.paper);
    EXPECT_NEAR(l.pageWidth, c.width, 1e-3);
    EXPECT_NEAR(l.pageHeight, c.height, 1e-3);
    EXPECT_EQ(l.scale, 7);
    EXPECT_NEAR(l.imageX, c.imageX, 1e-9);
    EXPECT_NEAR(l.imageY, (224 - 7) * 0.24, 1e-9);
    EXPECT_NEAR(l.imageWidth, 162 * 7 * 0.24, 1e-9);
    EXPECT_NEAR(l.imageHeight, 126 * 7 * 0.24, 1e-9);
    EXPECT_GT(l.captionY, l.imageY + l.imageHeight);
  }
}

}  // namespace
}  // namespace vobix
