// vobix-make-bench-db: writes the large note database files the load
// benchmarks and the memory tests read.
//
//   vobix-make-bench-db OUTFILE [--notes N] [--depth D] [--compressed]
//                       [--expanding K]
//
// Every note holds a 160 x 124 test picture at depth D (8 by default), stored
// plain or run-length compressed; 5,000 notes at depth 8 make about 100 MB.
// With --expanding K every note holds K further bitmaps whose few payload
// bytes expand to a 16 MiB pixel buffer each: 8192 pixels wide at 8 bits,
// 2,048 rows of one handheld byte, run-length compressed.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "bench/common/note_files.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace {

using namespace vobix::writer;

Bytes expandingPayload(unsigned seed) {
  constexpr std::int16_t kWidth = 8192;
  constexpr std::int16_t kRows = 2048;
  Bytes image(kRows);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i / 256 + seed) & 0xFF);
  Bytes payload = PayloadHeader(kWidth, kRows, 1, 0x8000, 8, 1);
  Append(payload, EncodeRle(image));
  return payload;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes a large note database file for benchmarks and memory tests.", "vobix-make-bench-db"};
  std::string out;
  int notes = 5000;
  int depth = 8;
  bool compressed = false;
  int expanding = 0;
  app.add_option("OUTFILE", out, "Note database file to write")->required();
  app.add_option("--notes", notes, "Number of notes")->check(CLI::Range(0, 1000000));
  app.add_option("--depth", depth, "Bits per pixel of the pictures")->check(CLI::IsMember({1, 2, 4, 8}));
  app.add_flag("--compressed", compressed, "Run-length compress the pictures");
  app.add_option("--expanding", expanding, "Bitmaps per note that expand to 16 MiB each")
      ->check(CLI::Range(0, 1000));
  CLI11_PARSE(app, argc, argv);

  // A handful of different bodies, used in turn.
  std::vector<Bytes> bodies;
  for (unsigned seed = 0; seed < 8; ++seed) {
    PayloadOptions options;
    options.compressed = compressed;
    Body body;
    body.pen(1).picture(TestPicture(160, 124, depth, seed), options);
    const Bytes bomb = expandingPayload(seed);
    for (int i = 0; i < expanding; ++i) body.bitmap(0, 0, 160, 124, 8, bomb);
    bodies.push_back(body.bytes());
  }
  if (!vobix::bench::WriteNoteFile(out, bodies, notes)) {
    std::fprintf(stderr, "%s: cannot write\n", out.c_str());
    return 1;
  }
  return 0;
}
