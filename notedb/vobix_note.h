#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/object.h"
#include "notedb/load_status.h"

namespace vobix {

class NoteFileReader;
class DeviceContext;
class CVobixBitmap;

// One note: the record's header and its drawing elements in stream order.
class CVobixNote : public CObject {
 public:
  CVobixNote() = default;
  ~CVobixNote() override;

  // Reads one record at the reader's position. True when it was read
  // completely; *endOfRecords is set when no further record can be begun.
  bool ReadRecord(NoteFileReader& file, bool* endOfRecords);
  // Reads a record body of d bytes at the reader's position.
  bool ReadBody(NoteFileReader& file, std::uint32_t d);
  // Deletes the elements, last to first.
  void RemoveAllElements();

  // Draws the frame ring and the bitmaps with the top-left handheld pixel at
  // device (x, y), each handheld pixel an s x s block.
  void Draw(DeviceContext& dc, int x, int y, int scale);

  // The first bitmap element in stream order, or null.
  [[nodiscard]] const CVobixBitmap* FirstBitmap() const;

  int m_nVersion = 0;
  std::int32_t m_nRecordId = 0;
  std::array<std::uint8_t, 18> m_header{};
  std::vector<std::unique_ptr<CObject>> m_elements;
  int m_nStatus = LOAD_OK;
  int m_nScale = 0;
};

}  // namespace vobix
