#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>

namespace vobix {

// Icon 128: the 32 x 32 and 16 x 16 pictures of the viewer.
[[nodiscard]] QIcon AppIcon();

// The toolbar pictures, by their place in the strip: Save As, Print, Copy,
// First, Prev, Next, Last, Overview. Each is drawn at three sizes: 16 x 15 pixels for
// one device pixel per pixel, 24 x 24 for 1.5 and 32 x 32 for 2.
inline constexpr int kToolbarImageCount = 8;
// The toolbar's icon size, in device-independent pixels: a whole number of
// device pixels at each of the scales above.
inline constexpr QSize kToolbarIconSize{16, 16};

// The picture drawn for a slot of `deviceSize` pixels: the largest that fits,
// never scaled; null for an index outside the strip or a slot smaller than
// the smallest picture.
[[nodiscard]] QImage ToolbarPicture(int index, QSize deviceSize);
// The disabled look of a picture: its shapes in flat greys, so that a
// disabled button reads as such on light and dark backgrounds alike.
[[nodiscard]] QImage DisabledPicture(const QImage& picture);

// A built-in toolbar icon. Asked for a pixmap of some size, it gives one of
// exactly that size holding the fitting picture at its own size, centred:
// no picture is ever resampled, at any scale. Null for an index outside the
// strip.
[[nodiscard]] QIcon BuiltInToolbarIcon(int index);

}  // namespace vobix
