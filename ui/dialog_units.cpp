/*
 * Converts dialog units to pixels by way of a font. BaseUnitsOf measures the font, and the
 * conversions scale template numbers by that measure through one rounding helper, so the units
 * must come from the font the dialog will show.
 */
#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace vobix {

namespace {

// a * b / c rounded to the nearest whole number, for non-negative c > 0.
int MulDivRounded(int a, int b, int c) {
  // The product is formed in 64 bits, so two ints cannot overflow it. Ties round away from zero: 7
  // units at a base of 6 give (42 + 2) / 4 = 11.
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

QFont DialogTemplateFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogBaseUnits units;
  // This is letters / 52 rounded: 338 gives 13, then 14 / 2 = 7.
  units.x = (letters / 26 + 1) / 2;
  units.y = metrics.height();
  if (units.x < 1) {
    units.x = 1;
  }
  if (units.y < 1) {
    units.y = 1;
  }
  return units;
}

int DialogUnitsToPixelsX(const DialogBaseUnits& units, int x) { return MulDivRounded(x, units.x, 4); }

int DialogUnitsToPixelsY(const DialogBaseUnits& units, int y) { return MulDivRounded(y, units.y, 8); }

QRect DialogRect(const DialogBaseUnits& units, int x, int y, int width, int height) {
  // Each edge is converted on its own, as the template's rectangle would be.
  const int left = DialogUnitsToPixelsX(units, x);
  const int top = DialogUnitsToPixelsY(units, y);
  // With a base of 6, x 1 and width 1 give edges 2 and 3, so 1 pixel; the width converted alone
  // would give 2.
  const int right = DialogUnitsToPixelsX(units, x + width);
  const int bottom = DialogUnitsToPixelsY(units, y + height);
  return {left, top, right - left, bottom - top};
}

}  // namespace vobix
