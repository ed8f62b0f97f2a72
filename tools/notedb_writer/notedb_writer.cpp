/*
 * Turns drawn pictures and typed values into the bytes of a note database, from the inside out. A
 * picture is drawn as one index per pixel, packed into bit rows, optionally run-length encoded,
 * and wrapped in a bitmap payload. A body strings such payloads together with other elements, a
 * record puts length-prefixed fields and a data length ahead of a body, and the database joins the
 * records behind its leading blocks. Each outer object copies the finished bytes of the inner one,
 * so an inner piece must be complete before it is handed over. Body and payload numbers are
 * big-endian, envelope lengths little-endian.
 */
#include "tools/notedb_writer/notedb_writer.h"

#include <filesystem>
#include <fstream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/byte_writer.h"
#include "platform/line_walk.h"

namespace vobix::writer {

// ---- Little helpers ---------------------------------------------------------

void Append(Bytes& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void Append(Bytes& out, std::string_view text) {
  // The cast keeps the bit pattern where char is signed, so UTF-8 bytes above 0x7F pass through
  // unchanged.
  for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

Bytes ToBytes(std::string_view text) {
  Bytes out;
  Append(out, text);
  return out;
}

bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  // The path is UTF-8 on every system (a narrow path would be taken in the
  // ANSI code page on Windows).
  std::ofstream file(std::filesystem::path(std::u8string(path.begin(), path.end())),
                     std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes before the state is tested, so a failure that shows only at
  // the flush, such as a full disk, still gives false.
  file.close();
  return static_cast<bool>(file);
}

// ---- Pictures ---------------------------------------------------------------

Picture::Picture(int w, int h, int d, std::uint8_t background)
    : width(std::max(w, 0)), height(std::max(h, 0)), depth(d) {
  // Negative sizes were clamped to 0 above, so they give an empty picture rather than a huge
  // allocation.
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  const std::uint8_t bg = static_cast<std::uint8_t>(background & ink());
  std::fill(pixels.begin(), pixels.end(), bg);
}

std::uint8_t Picture::ink() const {
  // Doubles as the mask for stored indexes: depth 2 gives 3, depth 4 gives 15, and 8 or more gives
  // 255.
  return depth >= 8 ? std::uint8_t{0xFF} : static_cast<std::uint8_t>((1u << depth) - 1u);
}

std::uint8_t Picture::at(int x, int y) const {
  // Outside the picture reads as index 0, which a caller cannot tell from a stored 0.
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
}

void Picture::set(int x, int y, std::uint8_t index) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  // Masking here keeps each index within its depth, which PackRows relies on when it ORs
  // neighbouring pixels into one byte. At depth 2 an index of 6 is stored as 2.
  pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
      static_cast<std::uint8_t>(index & ink());
}

void Picture::line(int x1, int y1, int x2, int y2, std::uint8_t index) {
  // Endpoints may lie outside the picture, because set drops each point that does.
  WalkLine(x1, y1, x2, y2, true, [&](int x, int y) { set(x, y, index); });
}

void Picture::rect(int x, int y, int w, int h, std::uint8_t index, bool filled) {
  if (w <= 0 || h <= 0) return;
  for (int yy = y; yy < y + h; ++yy) {
    for (int xx = x; xx < x + w; ++xx) {
      // The right and bottom edges are inclusive at x + w - 1 and y + h - 1: a width of 18 from x
      // = 42 covers columns 42 to 59.
      if (filled || yy == y || yy == y + h - 1 || xx == x || xx == x + w - 1) set(xx, yy, index);
    }
  }
}

void Picture::ellipse(int cx, int cy, int rx, int ry, std::uint8_t index, bool filled) {
  // A radius of 0 would divide by zero below, so a flat ellipse becomes a single point.
  if (rx <= 0 || ry <= 0) {
    set(cx, cy, index);
    return;
  }
  const double rx2 = static_cast<double>(rx) * rx;
  const double ry2 = static_cast<double>(ry) * ry;
  for (int y = -ry; y <= ry; ++y) {
    for (int x = -rx; x <= rx; ++x) {
      // The normalised squared distance from the centre, where 1.0 is the edge. Both extremes
      // count as inside, so the shape spans 2 * rx + 1 columns.
      const double d = x * x / rx2 + y * y / ry2;
      if (d > 1.0) continue;
      // The outline: points inside whose outward neighbour is outside.
      const double dOut = (std::abs(x) + 1.0) * (std::abs(x) + 1.0) / rx2 + y * y / ry2;
      // Testing the vertical neighbour as well as the horizontal one closes the outline where it
      // runs nearly flat. With both radii 2, (1, 1) has d = 0.5 but dOut = 4/4 + 1/4 = 1.25, so it
      // is outline; (1, 0) gives 1.0 and 0.5, so it is interior.
      const double dOutY = x * x / rx2 + (std::abs(y) + 1.0) * (std::abs(y) + 1.0) / ry2;
      if (filled || dOut > 1.0 || dOutY > 1.0) set(cx + x, cy + y, index);
    }
  }
}

namespace {

// Tiny 5 x 7 letter-like glyphs, one row per byte, the low 5 bits used.
constexpr std::array<std::array<std::uint8_t, 7>, 8> kGlyphs{{
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
    {0x1E, 0x11, 0x1E, 0x11, 0x11, 0x11, 0x1E},  // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
    {0x11, 0x1B, 0x15, 0x11, 0x11, 0x11, 0x11},  // M
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
    {0x00, 0x00, 0x0D, 0x12, 0x12, 0x12, 0x0D},  // a squiggle
}};

// A small linear congruential generator: the pictures depend on the seed only.
std::uint32_t NextRandom(std::uint32_t& state) {
  // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on every
  // platform. The upper half is returned because the low bits of such a generator repeat after
  // short periods.
  state = state * 1664525u + 1013904223u;
  return state >> 16;
}

}  // namespace

void Picture::squiggles(int x, int y, int count, std::uint8_t index, unsigned seed) {
  // The multiplier spreads neighbouring seeds far apart; seed 0 starts from state 1.
  std::uint32_t state = seed * 2654435761u + 1u;
  for (int i = 0; i < count; ++i) {
    const auto& glyph = kGlyphs[NextRandom(state) % kGlyphs.size()];
    for (int row = 0; row < 7; ++row) {
      for (int col = 0; col < 5; ++col) {
        // Bit 4 is the leftmost column, so a row of 0x1E sets columns 0 to 3. Letters start 6
        // pixels apart, which leaves one blank column between them.
        if (glyph[static_cast<std::size_t>(row)] & (0x10 >> col)) set(x + i * 6 + col, y + row, index);
      }
    }
  }
}

Picture TestPicture(int width, int height, int depth, unsigned seed) {
  Picture pic(width, height, depth, 0);
  const std::uint8_t ink = pic.ink();
  // The number of indexes at this depth, 4 at depth 2 and 256 at depth 8; half of it is the disc's
  // index.
  const int levels = 1 << std::min(depth, 8);
  pic.rect(0, 0, width, height, ink, false);
  pic.line(0, 0, width - 1, height - 1, ink);
  pic.line(width - 1, 0, 0, height - 1, ink);
  const int offset = static_cast<int>(seed % 16u);
  pic.ellipse(width / 3 + offset, height / 2, std::max(width / 8, 1), std::max(height / 6, 1),
              static_cast<std::uint8_t>(levels / 2), true);
  // A band of every index of the depth along the bottom, read row by row.
  const int bandTop = std::max(height - 10, 1);
  // The band lies inside the frame, so its sides and bottom row stay visible. At 160 x 124 it
  // covers 158 columns and rows 114 to 122, which is 1422 cells.
  const long bandWidth = std::max(width - 2, 1);
  const long bandCells = bandWidth * std::max(height - 1 - bandTop, 1);
  for (int y = bandTop; y < height - 1; ++y) {
    for (int x = 1; x < width - 1; ++x) {
      const long cell = (y - bandTop) * bandWidth + (x - 1);
      // Scales the cell number to an index that rises from 0 and stays below levels. At depth 8
      // with 1422 cells, the last cell gives 1421 * 256 / 1422 = 255. Every index appears only if
      // there are at least as many cells as levels.
      pic.set(x, y, static_cast<std::uint8_t>(cell * levels / bandCells));
    }
  }
  // Drawn last so that the letters lie over the diagonals. A width of 160 gives 152 / 6 = 25
  // letters; widths under 14 give none.
  pic.squiggles(4, 3, std::max((width - 8) / 6, 0), ink, seed);
  return pic;
}

std::uint16_t HandheldRowLength(int width, int depth) {
  const long bits = static_cast<long>(std::max(width, 0)) * depth;
  // Adding 15 before dividing rounds up to whole words: 17 pixels at depth 1 make 32 / 16 = 2
  // words, so 4 bytes.
  return static_cast<std::uint16_t>(((bits + 15) / 16) * 2);
}

Bytes PackRows(const Picture& pic, std::size_t rowLength) {
  // Starting from zeros matters twice: pixels are ORed in, and the padding at the end of a row is
  // never written.
  Bytes out(rowLength * static_cast<std::size_t>(pic.height), 0);
  // Relies on a depth that divides 8, so that no pixel straddles two bytes.
  const int perByte = 8 / pic.depth;
  for (int y = 0; y < pic.height; ++y) {
    std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * rowLength;
    for (int x = 0; x < pic.width; ++x) {
      const std::size_t byte = static_cast<std::size_t>(x / perByte);
      // An overridden row length may be too short for the picture; the row is then cut off instead
      // of running into the next one.
      if (byte >= rowLength) break;
      // At depth 2, x = 5 falls in byte 1 as its second pixel, so the shift is 8 - 2 * 2 = 4 and
      // it takes bits 5 and 4.
      const int shift = 8 - pic.depth * (x % perByte + 1);
      row[byte] = static_cast<std::uint8_t>(row[byte] | (pic.at(x, y) << shift));
    }
  }
  return out;
}

Bytes EncodeRle(std::span<const std::uint8_t> image) {
  // The pairs are written straight after a two-byte length, filled in last.
  Bytes out(2, 0);
  std::size_t i = 0;
  while (i < image.size()) {
    const std::uint8_t value = image[i];
    // A run starts at 1, so no data pair has a count of 0 and the 00 00 terminator stays
    // unambiguous. 300 zero bytes become FF 00 2D 00, that is 255 + 45.
    std::size_t run = 1;
    while (i + run < image.size() && run < 255 && image[i + run] == value) ++run;
    out.push_back(static_cast<std::uint8_t>(run));
    out.push_back(value);
    i += run;
  }
  out.push_back(0);
  out.push_back(0);
  // Filled in after the terminator so that the length covers it, but not its own two bytes. The
  // 300 zero bytes above give 6, and an empty image gives 2.
  StoreU16BE(out.data(), static_cast<std::uint16_t>(out.size() - 2));
  return out;
}

// ---- Handheld bitmap payloads -----------------------------------------------

Bytes PayloadHeader(std::int16_t width, std::int16_t height, std::uint16_t rowLength,
                    std::uint16_t flags, std::uint8_t pixelSize, std::uint8_t compressionType) {
  Bytes out;
  // The cast keeps the bits of a negative size, so -1 is written as FF FF.
  AppendU16BE(out, static_cast<std::uint16_t>(width));
  AppendU16BE(out, static_cast<std::uint16_t>(height));
  AppendU16BE(out, rowLength);
  AppendU16BE(out, flags);
  out.push_back(pixelSize);
  // Version 2 carries the compression type and the transparent index; a
  // plain bitmap without a colour table is version 1.
  out.push_back((flags & 0xC000u) != 0 || compressionType != 0 ? 2 : 1);
  AppendU16BE(out, 0);  // next depth offset
  out.push_back(0);     // transparent index
  out.push_back(compressionType);
  AppendU16BE(out, 0);  // reserved
  return out;
}

Bytes ColourTable(std::span<const Rgb> entries, std::optional<std::uint16_t> declaredCount) {
  Bytes out;
  AppendU16BE(out, declaredCount.value_or(static_cast<std::uint16_t>(entries.size())));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The index byte is the entry's position, whatever count is declared.
    out.push_back(static_cast<std::uint8_t>(i));
    out.push_back(entries[i].red);
    out.push_back(entries[i].green);
    out.push_back(entries[i].blue);
  }
  return out;
}

Bytes MakePayload(const Picture& pic, const PayloadOptions& options) {
  // One row length serves both the header and PackRows, so overriding it changes the rows as well
  // as the field that describes them.
  const std::uint16_t rowLength = options.rowLength.value_or(HandheldRowLength(pic.width, pic.depth));
  const bool hasTable = !options.colourTable.empty();
  std::uint16_t flags = 0;
  if (hasTable) flags |= 0x4000;
  if (options.compressed) flags |= 0x8000;
  const std::uint8_t compression = options.compressionType.value_or(options.compressed ? 1 : 0);
  // Overrides of size, flags and compression type reach only the header. Whether a table and a
  // run-length stream follow still depends on colourTable and compressed, so header and contents
  // can be made to disagree.
  Bytes out = PayloadHeader(options.width.value_or(static_cast<std::int16_t>(pic.width)),
                            options.height.value_or(static_cast<std::int16_t>(pic.height)),
                            rowLength, options.flags.value_or(flags),
                            static_cast<std::uint8_t>(pic.depth), compression);
  if (hasTable) Append(out, ColourTable(options.colourTable));
  const Bytes rows = PackRows(pic, rowLength);
  if (options.compressed) {
    // The encoder sees the packed rows as one stream, padding included, so a run may cross from
    // one row into the next.
    Append(out, EncodeRle(rows));
  } else {
    Append(out, rows);
  }
  return out;
}

// ---- Record bodies ----------------------------------------------------------

Body::Body(std::uint16_t version) : bytes_(18, 0) {
  StoreU16BE(bytes_.data() + 12, version);
}

Body& Body::header(std::span<const std::uint8_t> bytes) {
  // Elements already added stay behind the new header.
  Bytes rest(bytes_.begin() + static_cast<std::ptrdiff_t>(headerSize_), bytes_.end());
  bytes_.assign(bytes.begin(), bytes.end());
  // Remembered so that another call removes exactly this header, even if it is not 18 bytes long.
  headerSize_ = bytes.size();
  Append(bytes_, rest);
  return *this;
}

Body& Body::line(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
  bytes_.insert(bytes_.end(), {0, x1, y1, x2, y2});
  return *this;
}

Body& Body::text(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height,
                 std::uint8_t attribute, std::string_view text,
                 std::optional<std::uint8_t> lengthOverride) {
  // The terminating zero is not counted: "Face 1" has length 6 and is followed by seven bytes.
  const auto length = lengthOverride.value_or(static_cast<std::uint8_t>(text.size()));
  bytes_.insert(bytes_.end(), {1, x, y, width, height, attribute, length});
  Append(bytes_, text);
  bytes_.push_back(0);
  return *this;
}

Body& Body::bitmap(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height,
                   std::uint8_t depth, std::span<const std::uint8_t> payload,
                   std::optional<std::uint16_t> nOverride) {
  bytes_.insert(bytes_.end(), {2, x, y, width, height, depth, 0});
  AppendU16BE(bytes_, nOverride.value_or(static_cast<std::uint16_t>(payload.size())));
  Append(bytes_, payload);
  return *this;
}

Body& Body::picture(const Picture& pic, const PayloadOptions& options) {
  const Bytes payload = MakePayload(pic, options);
  // The element header has one byte per dimension, while the payload header has two. A picture 300
  // wide is thus 255 here and 300 in the payload.
  return bitmap(0, 0, static_cast<std::uint8_t>(std::min(pic.width, 255)),
                static_cast<std::uint8_t>(std::min(pic.height, 255)),
                static_cast<std::uint8_t>(pic.depth), payload);
}

Body& Body::pen(std::uint8_t penType) {
  bytes_.insert(bytes_.end(), {3, penType});
  return *this;
}

Body& Body::colour(std::uint16_t index) {
  bytes_.push_back(4);
  AppendU16BE(bytes_, index);
  return *this;
}

Body& Body::other(std::uint8_t tag, std::span<const std::uint8_t> data,
                  std::optional<std::uint16_t> nOverride) {
  // The tag is not checked, and 0 to 4 have layouts of their own. Tag 9 with the four bytes "vobx"
  // gives 09 00 04 76 6F 62 78.
  bytes_.push_back(tag);
  AppendU16BE(bytes_, nOverride.value_or(static_cast<std::uint16_t>(data.size())));
  Append(bytes_, data);
  return *this;
}

Body& Body::raw(std::span<const std::uint8_t> bytes) {
  Append(bytes_, bytes);
  return *this;
}

// ---- Records ----------------------------------------------------------------

void LengthPrefixed::set(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> length) {
  // Both parts are replaced, so a declared length from an earlier call does not linger.
  content.assign(bytes.begin(), bytes.end());
  declaredLength = length;
}

void LengthPrefixed::appendTo(Bytes& out) const {
  // A declared length changes only this number; the content is still written in full.
  AppendU32LE(out, declaredLength.value_or(static_cast<std::uint32_t>(content.size())));
  Append(out, content);
}

namespace {

// Slot `index` (counted from 1) of a record's fields or a file's leading blocks.
template <std::size_t N>
LengthPrefixed& Slot(std::array<LengthPrefixed, N>& slots, int index) {
  if (index < 1 || static_cast<std::size_t>(index) > N) std::abort();  // a fixture programming error
  return slots[static_cast<std::size_t>(index - 1)];
}

}  // namespace

Record::Record(std::int64_t recordId) {
  fields_[0].content = ToBytes(std::to_string(recordId));
  for (std::size_t i = 1; i < fields_.size(); ++i) fields_[i].content = {'-'};
  // A record that is never given a body still carries a bare 18-byte header, and so a data length
  // of 18.
  body_ = Body().bytes();
}

Record& Record::field(int index, std::span<const std::uint8_t> content,
                      std::optional<std::uint32_t> declaredLength) {
  Slot(fields_, index).set(content, declaredLength);
  return *this;
}

Record& Record::field(int index, std::string_view content, std::optional<std::uint32_t> declaredLength) {
  const Bytes bytes = ToBytes(content);
  return field(index, bytes, declaredLength);
}

Record& Record::dataLength(std::uint32_t d) {
  dataLength_ = d;
  return *this;
}

Record& Record::body(const Body& b) { return body(b.bytes()); }

Record& Record::body(std::span<const std::uint8_t> bytes) {
  // Replaces the whole body, header included, and does not append to it.
  body_.assign(bytes.begin(), bytes.end());
  return *this;
}

Record& Record::stopAfterField(int index) {
  stopAfter_ = index;
  return *this;
}

Bytes Record::bytes() const {
  Bytes out;
  for (int i = 0; i < 8; ++i) {
    fields_[static_cast<std::size_t>(i)].appendTo(out);
    // Tested after the field is appended, so an index of 3 leaves fields 1 to 3 complete.
    if (stopAfter_ == i + 1) return out;
  }
  // The default is worked out here, not when the body is set, so dataLength and body may be called
  // in either order.
  AppendU32LE(out, dataLength_.value_or(static_cast<std::uint32_t>(body_.size())));
  if (stopAfter_ == 9) return out;
  Append(out, body_);
  return out;
}

// ---- Files ------------------------------------------------------------------

NoteDb::NoteDb() { leading_[0].content = ToBytes("VobixDB"); }

NoteDb& NoteDb::leadingBlock(int index, std::span<const std::uint8_t> content,
                             std::optional<std::uint32_t> declaredLength) {
  Slot(leading_, index).set(content, declaredLength);
  return *this;
}

NoteDb& NoteDb::record(const Record& r) {
  // The record is serialised at once, so later changes to it do not reach the database.
  Append(records_, r.bytes());
  return *this;
}

NoteDb& NoteDb::raw(std::span<const std::uint8_t> bytes) {
  // Shares one stream with record, so raw bytes land between records in the order of the calls.
  Append(records_, bytes);
  return *this;
}

Bytes NoteDb::bytes() const {
  Bytes out;
  // With the default blocks, the first record starts at byte 15: 4 + 7 for "VobixDB" and 4 for the
  // empty block's length.
  for (const LengthPrefixed& block : leading_) block.appendTo(out);
  Append(out, records_);
  return out;
}

bool NoteDb::writeTo(const std::string& path) const { return WriteFile(path, bytes()); }

}  // namespace vobix::writer
