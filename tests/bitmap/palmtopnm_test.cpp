// The handheld-bitmap conversion against an independent decoder: netpbm's
// palmtopnm reads the same payloads as handheld bitmap files, and every pixel
// of its image must have the colour our DIB gives it.
//
// Left out by design: run-length compressed payloads (this application's
// stream, with its byte count and terminator pair, is not the handheld OS's
// compression that palmtopnm decodes) and colour tables that do not cover
// every index in the picture, or 8-bit indices 231 to 255, which the
// handheld's system palette leaves undefined (we show both black; palmtopnm
// refuses the file).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/vobix_bitmap.h"
#include "tests/platform/temp_dir.h"
#include "tools/notedb_writer/notedb_writer.h"

extern char** environ;

namespace vobix {
namespace {

using writer::Bytes;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
};

// Runs palmtopnm on a file and returns its standard output, or nothing when
// it cannot be run or fails.
std::optional<Bytes> runPalmtopnm(const std::string& file) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char prog[] = "palmtopnm";
  std::string arg = file;
  char* argv[] = {prog, arg.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, prog, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  Bytes bytes;
  if (spawned == 0) {
    std::uint8_t buf[65536];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  }
  ::close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return bytes;
}

bool palmtopnmInstalled() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t colon = dirs.find(':', start);
    const std::string dir = dirs.substr(start, colon - start);
    if (!dir.empty() && ::access((dir + "/palmtopnm").c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return false;
}

// Binary PBM, PGM or PPM into colours: PBM 1 is black; grey levels and
// samples are scaled to 0-255.
std::optional<Image> parsePnm(const Bytes& b) {
  std::size_t at = 0;
  auto token = [&]() -> std::string {
    while (at < b.size() && (std::isspace(b[at]) || b[at] == '#')) {
      if (b[at] == '#') {
        while (at < b.size() && b[at] != '\n') ++at;
      } else {
        ++at;
      }
    }
    std::string t;
    while (at < b.size() && !std::isspace(b[at])) t.push_back(static_cast<char>(b[at++]));
    return t;
  };
  const std::string magic = token();
  if (magic != "P4" && magic != "P5" && magic != "P6") return std::nullopt;
  Image img;
  img.width = std::atoi(token().c_str());
  img.height = std::atoi(token().c_str());
  const int maxval = magic == "P4" ? 1 : std::atoi(token().c_str());
  ++at;  // the one white-space byte before the raster
  if (img.width <= 0 || img.height <= 0 || maxval <= 0 || maxval > 255) return std::nullopt;
  const auto scale = [maxval](int v) { return v * 255 / maxval; };
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (magic == "P4") {
        const std::size_t i = at + static_cast<std::size_t>(y * ((img.width + 7) / 8) + x / 8);
        if (i >= b.size()) return std::nullopt;
        const int v = (b[i] >> (7 - x % 8)) & 1 ? 0 : 255;
        img.pixels.push_back({v, v, v});
      } else if (magic == "P5") {
        const std::size_t i = at + static_cast<std::size_t>(y * img.width + x);
        if (i >= b.size()) return std::nullopt;
        const int v = scale(b[i]);
        img.pixels.push_back({v, v, v});
      } else {
        const std::size_t i = at + 3 * static_cast<std::size_t>(y * img.width + x);
        if (i + 2 >= b.size()) return std::nullopt;
        img.pixels.push_back({scale(b[i]), scale(b[i + 1]), scale(b[i + 2])});
      }
    }
  }
  return img;
}

// Our DIB as colours, top row first: the pixel's index looked up in the
// colour table of the info block.
Image fromDib(const CVobixBitmap& bitmap) {
  const HeldDib held = bitmap.Hold();
  const BITMAPINFOHEADER& h = held.info()->bmiHeader;
  const int depth = h.biBitCount;
  const std::size_t row = h.biSizeImage / static_cast<std::size_t>(h.biHeight);
  Image img{h.biWidth, h.biHeight, {}};
  for (int y = 0; y < h.biHeight; ++y) {
    const std::uint8_t* bits = held.bits() + static_cast<std::size_t>(h.biHeight - 1 - y) * row;
    for (int x = 0; x < h.biWidth; ++x) {
      const int bit = x * depth;
      const int index = (bits[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
      const RGBQUAD q = static_cast<std::size_t>(index) < held.info()->bmiColors.size()
                            ? held.info()->bmiColors[static_cast<std::size_t>(index)]
                            : RGBQUAD{};
      img.pixels.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue});
    }
  }
  return img;
}

// The handheld bitmap file palmtopnm reads, made from one of our payloads:
// the payload is such a bitmap already, but this application never reads the
// header's pixel size and version, so they are set here as the handheld OS
// writes them for the element's depth: version 1 for a plain bitmap, 2 when
// it carries a colour table.
Bytes handheldBitmapFile(Bytes payload, int depth) {
  payload[8] = static_cast<std::uint8_t>(depth);
  payload[9] = (payload[6] & 0x40) != 0 ? 2 : 1;
  return payload;
}

std::vector<writer::Rgb> fullTable(int depth, unsigned seed) {
  std::vector<writer::Rgb> table;
  for (int i = 0; i < (1 << depth); ++i) {
    const unsigned v = (static_cast<unsigned>(i) + 1) * 2654435761u + seed;
    table.push_back({static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                     static_cast<std::uint8_t>(v >> 24)});
  }
  return table;
}

TEST(PalmtopnmAgreement, EveryPixelOfTheWritersPayloads) {
  if (!palmtopnmInstalled()) GTEST_SKIP() << "palmtopnm (netpbm) is not installed";
  struct Case {
    int width, height, depth;
    bool table;
    std::optional<std::uint16_t> rowBytes;  // wider rows than the handheld's own
  };
  std::vector<Case> cases;
  for (int depth : {1, 2, 4, 8}) {
    cases.push_back({160, 124, depth, false, {}});
    cases.push_back({13, 5, depth, false, {}});
    cases.push_back({1, 1, depth, false, {}});
    cases.push_back({37, 9, depth, true, {}});
    cases.push_back({5, 3, depth, false, static_cast<std::uint16_t>(writer::HandheldRowLength(5, depth) + 6)});
  }
  const vobix::testing::TempDir folder;
  ASSERT_FALSE(folder.path().empty()) << "no temporary folder";
  const std::string& dir = folder.path();
  unsigned seed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " depth " +
                 std::to_string(c.depth) + (c.table ? " own table" : "") + (c.rowBytes ? " wide rows" : ""));
    writer::Picture pic = writer::TestPicture(c.width, c.height, c.depth, ++seed);
    if (c.depth == 8 && !c.table) {
      for (std::uint8_t& index : pic.pixels) index = static_cast<std::uint8_t>(index % 231);
    }
    writer::PayloadOptions options;
    if (c.table) options.table(fullTable(c.depth, seed));
    if (c.rowBytes) options.rowBytes(*c.rowBytes);
    const Bytes payload = writer::MakePayload(pic, options);

    const auto ours = CVobixBitmap::Create(0, 0, static_cast<std::uint8_t>(c.width),
                                           static_cast<std::uint8_t>(c.height),
                                           static_cast<std::uint8_t>(c.depth), payload);
    ASSERT_NE(ours, nullptr);
    const std::string file = dir + "/bitmap.palm";
    ASSERT_TRUE(writer::WriteFile(file, handheldBitmapFile(payload, c.depth)));
    const auto pnm = runPalmtopnm(file);
    ASSERT_TRUE(pnm.has_value()) << "palmtopnm refused the bitmap";
    const auto theirs = parsePnm(*pnm);
    ASSERT_TRUE(theirs.has_value()) << "palmtopnm wrote no binary PNM";
    ASSERT_TRUE(ours->Hold()) << "the bitmap was not converted";
    const Image mine = fromDib(*ours);
    ASSERT_EQ(theirs->width, mine.width);
    ASSERT_EQ(theirs->height, mine.height);
    int differing = 0;
    for (std::size_t i = 0; i < mine.pixels.size(); ++i) {
      if (mine.pixels[i] == theirs->pixels[i]) continue;
      if (++differing <= 3) {
        const int x = static_cast<int>(i) % mine.width;
        const int y = static_cast<int>(i) / mine.width;
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): ours " << mine.pixels[i].r << ","
                      << mine.pixels[i].g << "," << mine.pixels[i].b << " palmtopnm "
                      << theirs->pixels[i].r << "," << theirs->pixels[i].g << ","
                      << theirs->pixels[i].b;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace vobix
