#pragma once

#include <optional>

#include "platform/note_area.h"

// Where the note view puts a note: the largest whole-number scale at which the
// note fits the client area, and the device origin that centres it.

namespace vobix {

// The fit steps by 144 rows per scale unit (the note's 124 and room for 20
// more), while the centring uses the note's own 124.
inline constexpr int kFitRowsPerScale = 144;

struct NoteFit {
  int scale = 0;
  int x = 0;
  int y = 0;
  friend bool operator==(const NoteFit&, const NoteFit&) = default;
};

// The largest s >= 0 with 160*s < width - 2 and 144*s < height - 2; no upper
// bound. Sizes are device pixels.
[[nodiscard]] int FitScale(int width, int height);

// The scale and centred origin for a client area of width x height device
// pixels; nullopt when the scale would be below 1 (nothing is drawn).
[[nodiscard]] std::optional<NoteFit> FitNoteToClient(int width, int height);

}  // namespace vobix
