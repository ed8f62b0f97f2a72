#pragma once

#include <cstdint>
#include <vector>

#include "notedb/device_context.h"
#include "render/dib_stretch.h"

// The note renderer's device context over 32-bit pixels in memory, without
// any graphics library: the same block enlargement (DibStretcher) and the same
// one-pixel pen as on screen, for images made outside a window.

namespace vobix {

class PixelDeviceContext final : public DeviceContext {
 public:
  explicit PixelDeviceContext(const PixelTarget& target) : target_(target) {}

  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void DPtoLP(int* x, int* y) const override;
  int StretchDIBits(int xDest, int yDest, int destW, int destH, int xSrc, int ySrc, int srcW,
                    int srcH, const std::uint8_t* bits, const BITMAPINFO& info) override;
  [[nodiscard]] bool TakesTopDownDibs() const override { return true; }

  // Sets every pixel of the target to one value (0xAARRGGBB).
  void Fill(std::uint32_t pixel);

 private:
  void Plot(int x, int y);

  PixelTarget target_;
  int x_ = 0;
  int y_ = 0;
};

class CVobixNote;

// A note drawn as the view draws it at `scale`, with the frame ring: an image
// of (160 * scale + 2) x (124 * scale + 2) pixels, 0xFFRRGGBB each, on
// `background`, the note's top-left handheld pixel at (1, 1).
struct NoteImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // rows top to bottom, `width` a row
};
[[nodiscard]] NoteImage DrawNoteImage(CVobixNote& note, int scale, std::uint32_t background);
// The same into pixels of the caller's, which must be (160 * scale + 2) x
// (124 * scale + 2) or larger (what lies beyond stays as it was).
void DrawNoteWithRing(CVobixNote& note, int scale, std::uint32_t background, const PixelTarget& target);

}  // namespace vobix
