// vobix-fuzz-seeds OUTDIR: writes the seed corpora for the fuzz targets,
// OUTDIR/load (note database files), OUTDIR/bitmap (bitmap element inputs:
// depth selector, x, y, width, height, payload), OUTDIR/registry (.reg
// settings files) and OUTDIR/setup (set-ups for the set-up check). Sound
// files and files broken in each way the readers check for, the note files
// all built by the writer.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tools/notedb_writer/notedb_writer.h"

namespace {

using namespace vobix::writer;
namespace fs = std::filesystem;

// The selector is the index of the depth in the bitmap target's table of 1, 2, 4 and 8, so depth 4
// gives 2, and a value other than 1, 2 or 4 falls through to 3. Position is fixed at 0, 0. The
// element's width and height are passed apart from the payload, which carries its own, so a seed
// can make the two disagree.
Bytes bitmapInput(int depth, std::uint8_t width, std::uint8_t height, const Bytes& payload) {
  const std::uint8_t selector = depth == 1 ? 0 : depth == 2 ? 1 : depth == 4 ? 2 : 3;
  Bytes out{selector, 0, 0, width, height};
  Append(out, payload);
  return out;
}

std::vector<std::pair<std::string, Bytes>> loadSeeds() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  // Serializes the database at the moment of the call, so its records have to be in place before
  // it is added.
  const auto add = [&seeds](std::string name, const NoteDb& db) { seeds.emplace_back(std::move(name), db.bytes()); };
  const Bytes tag7{0xAA, 0xBB};

  NoteDb example;
  example.leadingBlock(1, Bytes{1, 2, 3});
  example.record(Record(42).body(
      Body(32).colour(1).pen(0).line(10, 20, 30, 40).other(7, tag7).text(5, 6, 48, 12, 0, "Hi")));
  add("example", example);

  NoteDb pictures;
  // The offsets 0, 10 and 20 keep the record ids distinct over the four depths: 1, 11, 21, then 2,
  // 12, 22, then 4, 14, 24, and 8, 18, 28.
  for (int depth : {1, 2, 4, 8}) {
    pictures.record(Record(depth).body(Body().picture(TestPicture(16, 8, depth))));
    pictures.record(Record(depth + 10).body(
        Body().picture(TestPicture(16, 8, depth, 1), PayloadOptions().compress())));
    // Thirteen pixels do not fill whole bytes below 8 bits: at 1 bit a row takes 13 bits, at 4
    // bits 52, so its last byte is only partly used.
    pictures.record(Record(depth + 20).body(Body().picture(
        TestPicture(13, 5, depth, 2), PayloadOptions().table({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}))));
  }
  add("pictures", pictures);

  NoteDb full;
  full.record(Record(7).body(Body().pen(2).picture(TestPicture(160, 124, 1), PayloadOptions().compress())));
  add("full-size", full);

  // A full note at 8 bits, stored plain: nearly 20 KB of rows.
  NoteDb full8;
  full8.record(Record(8).body(Body().picture(TestPicture(160, 124, 8, 3))));
  add("full-size-8bit", full8);

  NoteDb broken;
  broken.record(Record(1).field(5, "", 0).stopAfterField(5));       // damaged: empty field
  broken.record(Record(2).dataLength(0).body(Bytes{}));              // damaged: D = 0
  broken.record(Record(3).body(Body(31).line(1, 2, 3, 4)));          // too old
  // With parentheses, Bytes takes a count and a value, here 20 zero bytes; with braces it lists
  // the bytes themselves.
  broken.record(Record(4).body(Body().bitmap(0, 0, 4, 4, 3, Bytes(20, 0))));  // depth 3
  broken.record(Record(5).body(Body().text(0, 0, 0, 0, 0, "abc", 9)));        // L too long
  broken.record(Record(6).body(Body().other(9, Bytes{}, 0)));                  // N = 0
  broken.record(Record(7).body(Body().bitmap(0, 0, 4, 4, 1, Bytes(16, 1), 4000)));  // N past body
  broken.record(Record(8).body(Bytes(10, 0)));                        // body shorter than header
  broken.record(Record(9).field(1, std::string(200, '9')));           // field 1 of 200 bytes
  broken.record(Record(10).field(2, "x", 300).stopAfterField(2));     // field cut short
  add("broken", broken);

  NoteDb cut;
  cut.record(Record(1).body(Body().line(1, 1, 2, 2)));
  cut.record(Record(2).body(Body().picture(TestPicture(8, 8, 8))));
  Bytes cutBytes = cut.bytes();
  // The first two lengths cut near the start of the file, the others near its end. The subtraction
  // cannot wrap below zero, as the 8 by 8 picture at 8 bits alone brings 64 bytes. The first two
  // are spelled as size_t because a braced list in a loop needs one type throughout.
  for (std::size_t n : {std::size_t{2}, std::size_t{9}, cutBytes.size() - 40, cutBytes.size() - 1}) {
    seeds.emplace_back("cut-" + std::to_string(n), Bytes(cutBytes.begin(), cutBytes.begin() + static_cast<long>(n)));
  }
  return seeds;
}

std::vector<std::pair<std::string, Bytes>> bitmapSeeds() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  for (int depth : {1, 2, 4, 8}) {
    const Picture pic = TestPicture(12, 6, depth);
    const std::string d = std::to_string(depth);
    seeds.emplace_back("plain-" + d, bitmapInput(depth, 12, 6, MakePayload(pic)));
    seeds.emplace_back("rle-" + d, bitmapInput(depth, 12, 6, MakePayload(pic, PayloadOptions().compress())));
    seeds.emplace_back("table-" + d,
                       bitmapInput(depth, 12, 6, MakePayload(pic, PayloadOptions().table({{9, 8, 7}, {6, 5, 4}}))));
  }
  // A single row of eight 8-bit pixels, eight bytes long, so the streams below have exactly 8
  // bytes to fill.
  const Bytes rleHeader = PayloadHeader(8, 1, 8, 0, 8, 1);
  // Each stream starts with a big-endian 16-bit length that does not count itself, followed by
  // pairs of repeat count and byte value. The header is copied on every call, so the seeds do not
  // build on one another.
  const auto rle = [&](const Bytes& stream) {
    Bytes p = rleHeader;
    Append(p, stream);
    return bitmapInput(8, 8, 1, p);
  };
  // The runs 5 and 3 fill the 8 bytes exactly, but the stream ends without the closing 00 00 pair.
  seeds.emplace_back("rle-no-terminator", rle({0x00, 0x04, 0x05, 0xAA, 0x03, 0xBB}));
  // The 00 00 pair comes after only 5 of the 8 bytes, with another run behind it that the length
  // of 6 still counts.
  seeds.emplace_back("rle-mismatch", rle({0x00, 0x06, 0x05, 0xAA, 0x00, 0x00, 0x01, 0xBB}));
  // C8 asks for 200 copies in an image of 8 bytes.
  seeds.emplace_back("rle-overrun", rle({0x00, 0x04, 0xC8, 0xAA, 0x00, 0x00}));
  // The length claims 65535 bytes where two follow.
  seeds.emplace_back("rle-long-m", rle({0xFF, 0xFF, 0x02, 0xAA}));
  // The payload stops after width and height, before the row length.
  seeds.emplace_back("short", bitmapInput(1, 4, 4, Bytes{0, 4, 0, 4}));
  // The width is stored as a signed 16-bit number. The target's size filter lets anything not
  // above zero pass, so this input still reaches the converter.
  seeds.emplace_back("negative", bitmapInput(1, 4, 4, PayloadHeader(-4, 4, 2, 0, 1, 0)));
  // Five 4-bit pixels need 3 bytes, so rows of 7 leave 4 spare bytes each, which a reader has to
  // step over.
  seeds.emplace_back("repack", bitmapInput(4, 5, 3, MakePayload(TestPicture(5, 3, 4), PayloadOptions().rowBytes(7))));
  Bytes bigTable = PayloadHeader(2, 2, 2, 0x4000, 8, 0);
  // The count says 65535, yet only four bytes come after it.
  Append(bigTable, Bytes{0xFF, 0xFF, 0, 1, 2, 3});
  seeds.emplace_back("table-count-past-end", bitmapInput(8, 2, 2, bigTable));
  return seeds;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// UTF-16LE with its byte-order mark, as a version 5.00 export is written.
Bytes utf16le(std::string_view ascii) {
  Bytes out{0xFF, 0xFE};
  // Holds for ASCII only, where the high byte of each unit is zero: A becomes 41 00.
  for (char c : ascii) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

std::vector<std::pair<std::string, Bytes>> registrySeeds() {
  const std::string app = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\r\n";
  const std::string viewer = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer]\r\n";
  const std::string values =
      "\"LastSyncPath\"=\"/home/ann/Palm/AnnL/Vobix/VobixDB.pdb\"\r\n"
      "\"VobixDirectory\"=\"Vobix\"\r\n"
      "\"VobixFile\"=\"VobixDB.pdb\"\r\n";
  const std::string home = "\"VobixViewerHomePath\"=\"/usr/lib/vobix-viewer/\"\r\n";
  const std::string v5 = "Windows Registry Editor Version 5.00\r\n\r\n";
  std::vector<std::pair<std::string, Bytes>> seeds;
  seeds.emplace_back("regedit4", text("REGEDIT4\n\n" + app + values + "\n" + viewer + home));
  seeds.emplace_back("version5", text(v5 + viewer + home + "\r\n" + app + values));
  seeds.emplace_back("utf8-bom", text("\xEF\xBB\xBF" + v5 + app + values + viewer + home));
  seeds.emplace_back("utf16le", utf16le(v5 + app + values + viewer + home));
  // One value of each kind of .reg syntax. The raw string keeps its backslashes for the parser to
  // unescape, the Binary value runs over a continued line, the dword is 298, and Expand spells
  // /tmp in UTF-16LE. The closing =- line asks for a value to be deleted.
  seeds.emplace_back(
      "types", text(v5 + app +
                    "@=\"default\"\r\n"
                    R"("Escaped"="C:\\dir\\\"quoted\"")" "\r\n"
                    "\"Number\"=dword:0000012a\r\n"
                    "\"Binary\"=hex:2f,68,6f,6d,65,\\\r\n  2f,00\r\n"
                    "\"Expand\"=hex(2):2f,00,74,00,6d,00,70,00,00,00\r\n"
                    "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
                    "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                    "; a comment\r\n"
                    "\"VobixFile\"=-\r\n"));
  // Sets a value, deletes the parent key, then opens the same key again in other letter case with
  // the value name in lower case, so deletion, order and case-blind matching all come into play.
  seeds.emplace_back("merged", text("REGEDIT4\n" + app + "\"VobixFile\"=\"a\"\n" +
                                    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick]\n" +
                                    "[hkey_local_machine\\software\\tarnwick\\VOBIX!]\n" +
                                    "\"vobixfile\"=\"b\"\n" + viewer + home));
  // An unknown escape, an unclosed string, digits that are not hex and a dword of nine digits,
  // where 32 bits hold eight. Well-formed values follow in the same key.
  seeds.emplace_back("unsound", text("REGEDIT4\n" + app + "\"Bad\"=\"\\q\"\n\"Open\"=\"x\n" +
                                     "\"Hex\"=hex:zz\n\"D\"=dword:123456789\n" + values));
  // 300 characters and a terminator exceed the 256-byte buffer that the registry target copies
  // into.
  seeds.emplace_back("long-value", text("REGEDIT4\n" + app + "\"VobixFile\"=\"" + std::string(300, 'x') + "\"\n"));
  return seeds;
}

// Inputs of fuzz_setup: a mode byte, then the settings file, the users file
// and the note file, split at "\n@@\n"; "$D" is the set-up's folder.
std::vector<std::pair<std::string, Bytes>> setupSeeds() {
  const std::string sep = "\n@@\n";
  // Both arguments go between the quotes as they are, without .reg escaping, so a backslash or
  // quote in them has to be escaped by the caller.
  const auto reg = [](const std::string& home, const std::string& dir) {
    return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\n"
           "\"LastSyncPath\"=\"$D/user/Vobix/VobixDB.pdb\"\n\"VobixDirectory\"=\"" + dir +
           "\"\n\"VobixFile\"=\"VobixDB.pdb\"\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer]\n"
           "\"VobixViewerHomePath\"=\"" + home + "\"\n";
  };
  NoteDb notes;
  notes.record(Record(1).body(Body().picture(TestPicture(16, 8, 1))));
  notes.record(Record(2).body(Body(32).line(1, 2, 3, 4).text(5, 6, 48, 12, 0, "Hi")));
  const Bytes noteBytes = notes.bytes();
  // The target splits at the first two separators only, so settings and users must not contain
  // one, while the note bytes at the end may.
  const auto seed = [&](char mode, const std::string& settings, const Bytes& users) {
    Bytes out{static_cast<std::uint8_t>(mode)};
    Append(out, text(settings + sep));
    Append(out, users);
    Append(out, text(sep));
    Append(out, noteBytes);
    return out;
  };
  const std::string sound = reg("$D/home/", "Vobix");
  std::vector<std::pair<std::string, Bytes>> seeds;
  seeds.emplace_back("sound", seed(0, sound, text("# name<TAB>directory\nZoe\t$D/user\nAdam\t$D/adam\n")));
  // With no settings and no users, the note file is known only through the mode byte, which is odd
  // here.
  seeds.emplace_back("named-file", seed(1, "", Bytes{}));
  seeds.emplace_back("users-utf16", seed(0, sound, utf16le("Zoe\t$D/user\r\n")));
  // EB followed by a tab is not valid UTF-8, and the second line lacks the tab between name and
  // directory.
  seeds.emplace_back("users-latin1", seed(0, sound, text("Zo\xEB\t$D/user\nno tab here\n")));
  // Puts escape, tab, DEL and stray high bytes into names and paths; the target traps if a control
  // byte other than a line break, or invalid UTF-8, shows up in the report.
  seeds.emplace_back("control-bytes", seed(0, reg("$D/home\x1b[31m/", "Vo\tbix\x7F"),
                                           text("Z\x01oe\t$D/user\x85\n\xC3\n")));
  seeds.emplace_back("home-without-slash", seed(0, reg("$D/home", "Vobix"), text("Zoe\t$D/user\n")));
  return seeds;
}

bool writeAll(const fs::path& dir, const std::vector<std::pair<std::string, Bytes>>& seeds) {
  std::error_code ec;
  // The error code is tested rather than the return value, which is also false when the folder
  // already exists, so a second run into the same place works.
  fs::create_directories(dir, ec);
  bool ok = !ec;
  // WriteFile stands first so that every seed is still tried after one has failed. Seed names
  // become file names and must differ within a folder.
  for (const auto& [name, bytes] : seeds) ok = WriteFile((dir / name).string(), bytes) && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: vobix-fuzz-seeds OUTDIR\n");
    return 64;
  }
  const fs::path out = argv[1];
  // Stops at the first folder that fails; the seeds of the later ones are then not even built.
  const bool ok = writeAll(out / "load", loadSeeds()) && writeAll(out / "bitmap", bitmapSeeds()) &&
                  writeAll(out / "registry", registrySeeds()) && writeAll(out / "setup", setupSeeds());
  if (!ok) std::fprintf(stderr, "vobix-fuzz-seeds: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
