#pragma once

#include <QFont>
#include <QRect>

// Dialog templates place their controls in dialog units: a quarter of the
// dialog font's average character width across and an eighth of its height
// down. These helpers turn template numbers into pixels for a font.

namespace vobix {

struct DialogBaseUnits {
  int x = 1;  // average character width in pixels
  int y = 1;  // character height in pixels
};

// The dialog templates' font: 8-point "MS Sans Serif", or the desktop's sans
// serif font of that size where it is not installed.
[[nodiscard]] QFont DialogTemplateFont();

// The average width is taken over the 52 Latin letters, rounded, as the
// original dialog manager measures it.
[[nodiscard]] DialogBaseUnits BaseUnitsOf(const QFont& font);

[[nodiscard]] int DialogUnitsToPixelsX(const DialogBaseUnits& units, int x);
[[nodiscard]] int DialogUnitsToPixelsY(const DialogBaseUnits& units, int y);
[[nodiscard]] QRect DialogRect(const DialogBaseUnits& units, int x, int y, int width, int height);

}  // namespace vobix
