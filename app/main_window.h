#pragma once

// What the application object needs of its main window.

namespace vobix {

class MainWindow {
 public:
  virtual ~MainWindow() = default;
  // Invalidates the whole client area, erasing it, and repaints it at once.
  virtual void RepaintNow() = 0;
};

}  // namespace vobix
