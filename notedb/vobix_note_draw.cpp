// The note renderer: the frame ring and the note's bitmaps, drawn through the
// platform's device context at a whole-number scale.

#include <cstdint>
#include <limits>

#include "bitmap/vobix_bitmap.h"
#include "notedb/device_context.h"
#include "notedb/vobix_note.h"
#include "platform/note_area.h"

namespace vobix {
namespace {

bool FitsInt(long long v) {
  return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

}  // namespace

void CVobixNote::Draw(DeviceContext& dc, int x, int y, int scale) {
  m_nScale = scale;
  const long long s = scale;
  const long long rightEdge = static_cast<long long>(x) + kNoteWidth * s;
  const long long bottomEdge = static_cast<long long>(y) + kNoteHeight * s;
  // A scale or origin whose frame cannot be expressed in device coordinates
  // draws nothing rather than wrapping around.
  if (scale < 1 || !FitsInt(static_cast<long long>(x) - 1) || !FitsInt(static_cast<long long>(y) - 1) ||
      !FitsInt(rightEdge) || !FitsInt(bottomEdge)) {
    return;
  }

  // The ring of pixels just outside the 160s x 124s area: each line leaves
  // out its last point and the path closes on its start, so all four corners
  // are covered.
  int left = x - 1;
  int top = y - 1;
  int right = static_cast<int>(rightEdge);
  int bottom = static_cast<int>(bottomEdge);
  dc.DPtoLP(&left, &top);
  dc.DPtoLP(&right, &bottom);
  dc.MoveTo(left, top);
  dc.LineTo(left, bottom);
  dc.LineTo(right, bottom);
  dc.LineTo(right, top);
  dc.LineTo(left, top);

  // Every bitmap at the note's origin, in list order (a later one over an
  // earlier one); the element's own x and y play no part. Only the bitmaps
  // are drawn; lines, text and pen or colour changes stay undrawn.
  for (const auto& element : m_elements) {
    if (!element || !element->IsKindOf<CVobixBitmap>()) continue;
    const auto& bitmap = static_cast<const CVobixBitmap&>(*element);
    const HeldDib held = dc.DibToDraw(bitmap);
    if (!held) continue;
    const long long w = s * bitmap.m_width;
    const long long h = s * bitmap.m_height;
    if (!FitsInt(w) || !FitsInt(h)) continue;
    dc.StretchDIBits(x, y, static_cast<int>(w), static_cast<int>(h), 0, 0, bitmap.m_width,
                     bitmap.m_height, held.bits(), *held.info());
  }
}

}  // namespace vobix
