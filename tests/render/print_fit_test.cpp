/*
 * Checks the scale and origin ComputePrintPlacement returns for printable areas, from ones too
 * small for scale 1 up to INT_MAX, where scale stays 7.
 */
#include "render/print_fit.h"

#include <gtest/gtest.h>

#include <climits>

namespace vobix {
namespace {

struct PrintFitCase {
  int width;
  int height;
  PrintPlacement expected;
};

TEST(PrintFit, ScaleAndOriginForPrintableAreas) {
  // Both limits are strict: width 1121 exceeds 160 * 7 = 1120 and gives 7, while 1120 gives 6. For
  // 4800, x is (4800 - 1120) / 2 = 1840.
  const PrintFitCase cases[] = {
      {4800, 6600, {7, 1840, 224}},
      {1200, 1000, {6, 120, 192}},  // the height stops scale 7: 156 * 7 = 1092
      {1121, 1093, {7, 0, 224}},
      {1120, 5000, {6, 80, 192}},
      {161, 157, {1, 0, 32}},
      {162, 157, {1, 1, 32}},  // x drops the remainder
      {100000, 100000, {7, 49440, 224}},  // scale 7 is never exceeded
      {INT_MAX, INT_MAX, {7, (INT_MAX - 1120) / 2, 224}},
  };
  for (const PrintFitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(ComputePrintPlacement(c.width, c.height), c.expected);
  }
}

TEST(PrintFit, AreaTooSmallForScaleOneGivesScaleZero) {
  // The first two sizes each miss one limit by equality.
  const int sizes[][2] = {{161, 156}, {160, 5000}, {0, 0}, {-5, 1000}, {1000, INT_MIN}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
    EXPECT_EQ(ComputePrintPlacement(size[0], size[1]).scale, 0);
  }
}

}  // namespace
}  // namespace vobix
