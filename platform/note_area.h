#pragma once

// The area of the handheld's screen a note is drawn in, in handheld pixels:
// the viewer frames and fits this area, whatever the sizes of the note's own
// bitmaps, and the sample notes are drawn to it.

namespace vobix {

inline constexpr int kNoteWidth = 160;
inline constexpr int kNoteHeight = 124;

}  // namespace vobix
