#include "render/screen_fit.h"

#include <gtest/gtest.h>

#include <optional>

namespace vobix {
namespace {

struct FitCase {
  int width;
  int height;
  std::optional<NoteFit> expected;
};

TEST(ScreenFit, ScaleAndCentringForClientSizes) {
  const FitCase cases[] = {
      {163, 147, NoteFit{1, 1, 11}},     // smallest area that draws
      {162, 500, std::nullopt},          // width not more than 162
      {163, 146, std::nullopt},          // height not more than 146
      {330, 300, NoteFit{2, 5, 26}},
      {500, 290, NoteFit{1, 170, 83}},   // the height alone limits the scale
      {1000, 1000, NoteFit{6, 20, 128}},
      {322, 5000, NoteFit{1, 81, 2438}}, // 160*2 < 320 fails: scale 1
      {323, 291, NoteFit{2, 1, 21}},     // exactly at both limits for 2
      {323, 290, NoteFit{1, 81, 83}},
      {0, 0, std::nullopt},
      {-5, 400, std::nullopt},
      {3840, 2160, NoteFit{14, 800, 212}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(FitNoteToClient(c.width, c.height), c.expected);
  }
}

TEST(ScreenFit, ScaleHasNoUpperBound) {
  EXPECT_EQ(FitScale(160 * 100 + 3, 144 * 100 + 3), 100);
  EXPECT_EQ(FitScale(2000000000, 2000000000), (2000000000 - 3) / 160);
}

}  // namespace
}  // namespace vobix
