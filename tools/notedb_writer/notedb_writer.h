#pragma once

// Builds note database files byte by byte, for tests, benchmarks, fuzz seeds
// and the bundled sample notes. Plain C++, independent of the reader, so that
// a fault in the reader cannot hide itself in the fixtures.
//
// The file is:  leading block 1, leading block 2 (each a 4-byte LE length and
// that many bytes), then records. A record is 8 envelope fields (each a 4-byte
// LE length and that many bytes; field 1 holds the record id in decimal
// digits), the 4-byte LE data length D, then a D-byte body. A body is an
// 18-byte big-endian header (version at offset 12) followed by elements.
//
// Typical use:
//
//   using namespace vobix::writer;
//   Picture pic = TestPicture(160, 124, 8);
//   NoteDb db;
//   db.record(Record(42).body(Body().line(1, 2, 3, 4).picture(pic, PayloadOptions().compress())));
//   std::vector<std::uint8_t> bytes = db.bytes();   // or db.writeTo(path)
//
// Every piece can also be broken on purpose: any envelope field may have any
// content and a declared length different from it, D may be anything, the text
// length L, the bitmap payload length N and another tag's N may be overridden,
// and raw bytes can be put anywhere. Cut a file short with bytes().resize(n).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vobix::writer {

using Bytes = std::vector<std::uint8_t>;

// ---- Little helpers ---------------------------------------------------------

// Numbers in either byte order go through platform/byte_writer.h.
void Append(Bytes& out, std::span<const std::uint8_t> bytes);
void Append(Bytes& out, std::string_view text);
Bytes ToBytes(std::string_view text);

// Writes bytes to path (replacing it). False when the file cannot be written.
bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);

// ---- Pictures ---------------------------------------------------------------

// A picture as one palette index per pixel, top row first. The drawing helpers
// clip to the picture and keep only the low `depth` bits of the index.
struct Picture {
  int width = 0;
  int height = 0;
  int depth = 1;  // 1, 2, 4 or 8
  std::vector<std::uint8_t> pixels;  // width * height entries

  Picture() = default;
  Picture(int w, int h, int d, std::uint8_t background = 0);

  [[nodiscard]] std::uint8_t at(int x, int y) const;
  void set(int x, int y, std::uint8_t index);
  void line(int x1, int y1, int x2, int y2, std::uint8_t index);
  void rect(int x, int y, int w, int h, std::uint8_t index, bool filled);
  void ellipse(int cx, int cy, int rx, int ry, std::uint8_t index, bool filled);
  // Text-like squiggles: a row of little letter shapes, `count` of them,
  // each about 5 x 7 pixels, starting at (x, y).
  void squiggles(int x, int y, int count, std::uint8_t index, unsigned seed);

  // The highest index at this depth (black in every default palette).
  [[nodiscard]] std::uint8_t ink() const;
};

// A recognisable test picture at a depth: a frame, diagonals, a filled disc,
// a band of every index of the depth and a row of squiggles, varied by seed.
// Width and height may be anything from 1 up; small sizes clip.
Picture TestPicture(int width, int height, int depth, unsigned seed = 0);

// The handheld row length the handheld OS gives a width: width x depth bits
// rounded up to a whole 16-bit word.
std::uint16_t HandheldRowLength(int width, int depth);

// Packs the picture into `rowLength`-byte rows, top row first, leftmost pixel
// in the most significant bits; bytes past the pixels of a row are 0.
Bytes PackRows(const Picture& pic, std::size_t rowLength);

// Run-length encodes an image: the 2-byte big-endian length M of what follows,
// count/value pairs of runs of 1 to 255, and the terminator pair 00 00.
Bytes EncodeRle(std::span<const std::uint8_t> image);

// ---- Handheld bitmap payloads -----------------------------------------------

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// What goes into a payload besides the picture. Unset overrides take the value
// that matches the picture.
struct PayloadOptions {
  bool compressed = false;            // compression type 1 and a run-length stream
  std::vector<Rgb> colourTable;       // non-empty: flag 0x4000 and this table
  std::optional<std::uint16_t> rowLength;    // default HandheldRowLength()
  std::optional<std::int16_t> width;         // header width (default pic.width)
  std::optional<std::int16_t> height;        // header height (default pic.height)
  std::optional<std::uint16_t> flags;        // whole flags word, replaces the computed one
  std::optional<std::uint8_t> compressionType;  // byte 13, replaces 0 / 1

  // Chainable setters: PayloadOptions().compress().table({...}).
  PayloadOptions& compress(bool on = true) { compressed = on; return *this; }
  PayloadOptions& table(std::vector<Rgb> entries) { colourTable = std::move(entries); return *this; }
  PayloadOptions& rowBytes(std::uint16_t n) { rowLength = n; return *this; }
  PayloadOptions& headerSize(std::int16_t w, std::int16_t h) { width = w; height = h; return *this; }
  PayloadOptions& flagsWord(std::uint16_t f) { flags = f; return *this; }
  PayloadOptions& compression(std::uint8_t type) { compressionType = type; return *this; }
};

// The 16-byte handheld bitmap header. Flags 0x4000: colour table; 0x8000:
// compressed. Byte 8 pixel size, byte 9 version, byte 13 compression type.
Bytes PayloadHeader(std::int16_t width, std::int16_t height, std::uint16_t rowLength,
                    std::uint16_t flags, std::uint8_t pixelSize, std::uint8_t compressionType);

// A colour table: the 2-byte big-endian count, then index, red, green, blue
// for each entry.
Bytes ColourTable(std::span<const Rgb> entries, std::optional<std::uint16_t> declaredCount = {});

// A whole payload for a picture: header, optional colour table, rows (plain
// or run-length encoded).
Bytes MakePayload(const Picture& pic, const PayloadOptions& options = {});

// ---- Record bodies ----------------------------------------------------------

// A record body: the 18-byte header, then elements in the order added.
class Body {
 public:
  // An 18-byte header with the version at offset 12 and every other byte 0.
  explicit Body(std::uint16_t version = 32);

  // Replaces the 18 header bytes (or puts fewer/more bytes in their place).
  Body& header(std::span<const std::uint8_t> bytes);

  Body& line(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);  // tag 0
  // Tag 1: the 6-byte header with L = text.size() (or lengthOverride), then
  // the text and its terminating zero byte. The text bytes are written as
  // given, whatever L says.
  Body& text(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height,
             std::uint8_t attribute, std::string_view text,
             std::optional<std::uint8_t> lengthOverride = {});
  // Tag 2: the 8-byte header (byte 5 is 0) with N = payload.size() (or
  // nOverride), then the payload as given.
  Body& bitmap(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height,
               std::uint8_t depth, std::span<const std::uint8_t> payload,
               std::optional<std::uint16_t> nOverride = {});
  // A bitmap element at (0, 0) for a picture; the element header takes the
  // picture's width, height (each capped at 255) and depth.
  Body& picture(const Picture& pic, const PayloadOptions& options = {});
  Body& pen(std::uint8_t penType);        // tag 3
  Body& colour(std::uint16_t index);      // tag 4
  // Tag 5 to 255: N = data.size() (or nOverride), then data.
  Body& other(std::uint8_t tag, std::span<const std::uint8_t> data,
              std::optional<std::uint16_t> nOverride = {});
  Body& raw(std::span<const std::uint8_t> bytes);

  [[nodiscard]] const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  std::size_t headerSize_ = 18;
};

// ---- Records ----------------------------------------------------------------

// A 4-byte little-endian length and content: an envelope field or a leading
// block. The length written is the content's size unless declaredLength says
// otherwise.
struct LengthPrefixed {
  Bytes content;
  std::optional<std::uint32_t> declaredLength;

  void set(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> length);
  void appendTo(Bytes& out) const;
};

// One record: the 8 envelope fields, the data length D and the body.
class Record {
 public:
  // Field 1 holds the id's decimal digits; fields 2 to 8 one byte each ('-').
  explicit Record(std::int64_t recordId = 1);

  // Field `index` (1 to 8) takes this content; its length is the content's
  // size unless declaredLength says otherwise.
  Record& field(int index, std::span<const std::uint8_t> content,
                std::optional<std::uint32_t> declaredLength = {});
  Record& field(int index, std::string_view content,
                std::optional<std::uint32_t> declaredLength = {});
  // D as written; by default the body's size.
  Record& dataLength(std::uint32_t d);
  Record& body(const Body& b);
  Record& body(std::span<const std::uint8_t> bytes);
  // Ends the record after field `index` (1 to 8) or, with index 9, after D:
  // nothing further of the envelope or the body is written.
  Record& stopAfterField(int index);

  [[nodiscard]] Bytes bytes() const;

 private:
  std::array<LengthPrefixed, 8> fields_;
  std::optional<std::uint32_t> dataLength_;
  Bytes body_;
  int stopAfter_ = 10;  // 10: the whole record
};

// ---- Files ------------------------------------------------------------------

// A whole note database file.
class NoteDb {
 public:
  // Leading block 1 holds a few bytes ("VobixDB"), leading block 2 is empty.
  NoteDb();

  // Replaces leading block `index` (1 or 2); the declared length is the
  // content's size unless declaredLength says otherwise.
  NoteDb& leadingBlock(int index, std::span<const std::uint8_t> content,
                       std::optional<std::uint32_t> declaredLength = {});
  NoteDb& record(const Record& r);
  NoteDb& raw(std::span<const std::uint8_t> bytes);

  [[nodiscard]] Bytes bytes() const;
  bool writeTo(const std::string& path) const;

 private:
  std::array<LengthPrefixed, 2> leading_;
  Bytes records_;
};

}  // namespace vobix::writer
