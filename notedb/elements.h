#pragma once

#include <cstdint>
#include <string>

#include "bitmap/object.h"
#include "bitmap/vobix_bitmap.h"

// The element kinds of a note besides bitmaps (CVobixBitmap). They are loaded
// and kept in stream order; only bitmaps are drawn.

namespace vobix {

class CVobixLine final : public CObject {
 public:
  CVobixLine(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2)
      : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}
  std::uint8_t m_x1, m_y1, m_x2, m_y2;
};

class CVobixColourChange final : public CObject {
 public:
  explicit CVobixColourChange(std::uint16_t colour) : m_nColour(colour) {}
  std::uint16_t m_nColour;
};

class CVobixPenChange final : public CObject {
 public:
  explicit CVobixPenChange(int penType) : m_nPenType(penType) {}
  int m_nPenType;
};

class CVobixText final : public CObject {
 public:
  // `text` holds the bytes before the first zero among the L + 1 read.
  CVobixText(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height,
             std::uint8_t attribute, std::string text)
      : m_x(x), m_y(y), m_width(width), m_height(height), m_nAttribute(attribute),
        m_text(std::move(text)) {}
  std::uint8_t m_x, m_y, m_width, m_height, m_nAttribute;
  std::string m_text;
};

}  // namespace vobix
