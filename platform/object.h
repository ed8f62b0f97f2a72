#pragma once

// The base of the note model's plain data classes. Element lists hold CObject
// pointers and tell the kinds apart at run time, as the framework's IsKindOf did.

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
