#pragma once

// The base of the note model's classes: a note and its elements, the bitmap
// element among them. A note's element list holds CObject pointers and tells
// the kinds apart at run time with IsKindOf.

namespace vobix {

class CObject {
 public:
  CObject() = default;
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
  virtual ~CObject() = default;

  // True when this object is a T (or derives from one).
  template <typename T>
  [[nodiscard]] bool IsKindOf() const {
    return dynamic_cast<const T*>(this) != nullptr;
  }
};

}  // namespace vobix
