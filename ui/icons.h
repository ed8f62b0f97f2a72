#pragma once

#include <QIcon>

namespace vobix {

// Icon 128: the 32 x 32 and 16 x 16 pictures of the viewer.
[[nodiscard]] QIcon AppIcon();
// A built-in toolbar picture (16 x 15), by its place in the strip: Save As,
// Print, Copy, First, Prev, Next, Last. Null for an index outside the strip.
[[nodiscard]] QIcon BuiltInToolbarIcon(int index);
// The toolbar icon for a command: the desktop theme's, else the built-in one.
[[nodiscard]] QIcon ToolbarIcon(const char* themeName, int builtInIndex);

}  // namespace vobix
