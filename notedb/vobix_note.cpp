#include "notedb/vobix_note.h"

#include <algorithm>
#include <span>
#include <string>

#include "bitmap/vobix_bitmap.h"
#include "notedb/elements.h"
#include "notedb/note_file_reader.h"
#include "notedb/record_id.h"
#include "platform/byte_reader.h"

namespace vobix {
namespace {

constexpr std::uint32_t kRecordHeaderSize = 18;
constexpr std::size_t kOffVersion = 12;  // record header bytes 12-13, big-endian
constexpr int kFirstReadableVersion = 32;
constexpr int kEnvelopeFields = 8;

enum ElementTag : std::uint8_t {
  kTagLine = 0,
  kTagText = 1,
  kTagBitmap = 2,
  kTagPenChange = 3,
  kTagColourChange = 4,
};

bool IsDepthAccepted(std::uint8_t depth) {
  return depth == 1 || depth == 2 || depth == 4 || depth == 8;
}

using Elements = std::vector<std::unique_ptr<CObject>>;

// Each reader of an element's contents reads from just after its tag,
// appends what it makes to `elements`, and puts the element's size, tag
// included, into *size. False when the element cannot be read or is not
// accepted.

bool ReadLine(NoteFileReader& file, Elements& elements, std::uint64_t* size) {
  std::span<const std::uint8_t> bytes;
  if (!file.readSpan(4, &bytes)) return false;
  elements.push_back(std::make_unique<CVobixLine>(bytes[0], bytes[1], bytes[2], bytes[3]));
  *size = 5;
  return true;
}

bool ReadText(NoteFileReader& file, Elements& elements, std::uint64_t* size) {
  // Header: x, y, width, height, attribute, L; then L + 1 bytes whose text
  // ends at the first zero byte, or takes all of them without one.
  std::span<const std::uint8_t> header;
  std::uint8_t l = 0;
  if (!file.readSpan(5, &header) || !file.readU8(&l)) return false;
  const std::size_t length = std::size_t{l} + 1;
  std::span<const std::uint8_t> bytes;
  if (!file.readSpan(length, &bytes)) return false;
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  elements.push_back(std::make_unique<CVobixText>(header[0], header[1], header[2], header[3],
                                                  header[4], std::string(bytes.begin(), end)));
  *size = 7 + length;
  return true;
}

bool ReadBitmap(NoteFileReader& file, Elements& elements, std::uint64_t* size) {
  // Header: x, y, width, height, depth, one byte not read, N (big-endian);
  // then the N payload bytes, which are read before the depth is judged.
  std::span<const std::uint8_t> header;
  std::uint16_t n = 0;
  std::span<const std::uint8_t> payload;
  if (!file.readSpan(6, &header) || !file.readU16BE(&n) || !file.readSpan(n, &payload)) {
    return false;
  }
  if (!IsDepthAccepted(header[4])) return false;
  // A bitmap keeps where its payload lies in the loaded bytes and is
  // converted when it is first drawn or exported (unless the load keeps no
  // pixels).
  std::unique_ptr<CVobixBitmap> bitmap;
  if (!file.keepsPixels()) {
    bitmap = CVobixBitmap::Describe(header[0], header[1], header[2], header[3], header[4], payload);
  } else if (file.source()) {
    bitmap = CVobixBitmap::CreateInSource(header[0], header[1], header[2], header[3], header[4], payload,
                                          file.source());
  } else {
    bitmap = CVobixBitmap::Create(header[0], header[1], header[2], header[3], header[4], payload);
  }
  if (!bitmap) return false;
  elements.push_back(std::move(bitmap));
  *size = 9 + std::uint64_t{n};
  return true;
}

// Reads one element at the reader's position (see the element readers above).
bool ReadElement(NoteFileReader& file, Elements& elements, std::uint64_t* size) {
  std::uint8_t tag = 0;
  if (!file.readU8(&tag)) return false;
  switch (tag) {
    case kTagLine:
      return ReadLine(file, elements, size);
    case kTagText:
      return ReadText(file, elements, size);
    case kTagBitmap:
      return ReadBitmap(file, elements, size);
    case kTagPenChange: {
      std::uint8_t pen = 0;
      if (!file.readU8(&pen)) return false;
      elements.push_back(std::make_unique<CVobixPenChange>(pen));
      *size = 2;
      return true;
    }
    case kTagColourChange: {
      std::uint16_t colour = 0;
      if (!file.readU16BE(&colour)) return false;
      elements.push_back(std::make_unique<CVobixColourChange>(colour));
      *size = 3;
      return true;
    }
    default: {
      // Any other tag: a big-endian length N and N bytes, passed over.
      std::uint16_t n = 0;
      if (!file.readU16BE(&n) || !file.skip(n)) return false;
      *size = 3 + std::uint64_t{n};
      return true;
    }
  }
}

}  // namespace

CVobixNote::~CVobixNote() { RemoveAllElements(); }

void CVobixNote::RemoveAllElements() {
  while (!m_elements.empty()) m_elements.pop_back();
}

const CVobixBitmap* CVobixNote::FirstBitmap() const {
  for (const auto& element : m_elements) {
    if (const auto* bitmap = dynamic_cast<const CVobixBitmap*>(element.get())) return bitmap;
  }
  return nullptr;
}

bool CVobixNote::ReadRecord(NoteFileReader& file, bool* endOfRecords) {
  *endOfRecords = false;
  m_nStatus = LOAD_OK;
  ByteReader::BlockBuffer field;
  std::size_t kept = 0;
  if (!file.readBlockLE32(&field, &kept)) {
    // No further envelope can be begun: the records have ended.
    *endOfRecords = true;
    return false;
  }
  m_nRecordId = ParseRecordId(std::span<const std::uint8_t>(field.data(), kept));
  // Fields 2 to 8 are read and dropped; a failure leaves the reader where it stopped.
  for (int i = 2; i <= kEnvelopeFields; ++i) {
    if (!file.readBlockLE32(&field, &kept)) {
      m_nStatus = LOAD_DAMAGED;
      return false;
    }
  }
  std::uint32_t d = 0;
  if (!file.readU32LE(&d) || d == 0) {
    m_nStatus = LOAD_DAMAGED;
    return false;
  }
  const std::uint64_t bodyStart = file.position();
  if (ReadBody(file, d)) return true;
  // The next record follows the whole body, however much of it was read.
  file.seek(bodyStart + d);
  return false;
}

bool CVobixNote::ReadBody(NoteFileReader& file, std::uint32_t d) {
  if (d < kRecordHeaderSize || !file.readBytes(m_header.data(), m_header.size())) {
    m_nStatus = LOAD_UNRECOGNISED;
    return false;
  }
  ByteReader header(m_header);
  std::uint16_t version = 0;
  (void)(header.skip(kOffVersion) && header.readU16BE(&version));
  m_nVersion = version;
  if (m_nVersion < kFirstReadableVersion) {
    m_nStatus = LOAD_TOO_OLD;
    return false;
  }
  std::uint64_t remaining = d - kRecordHeaderSize;
  while (remaining != 0) {
    // The element is made before its size is checked against the body; a
    // failed note is deleted with every element it holds.
    std::uint64_t size = 0;
    if (!ReadElement(file, m_elements, &size) || size > remaining) {
      m_nStatus = LOAD_UNRECOGNISED;
      return false;
    }
    remaining -= size;
  }
  return true;
}

}  // namespace vobix
