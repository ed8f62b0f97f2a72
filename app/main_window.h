#pragma once

// What the application object needs of its main window.

namespace vobix {

class MainWindow {
 public:
  virtual ~MainWindow() = default;
  // Invalidates the whole client area, erasing it, and repaints it at once,
  // with the note position in the status pane brought up to date: a message
  // box that opens next finds the window showing what it speaks of.
  virtual void RepaintNow() = 0;
};

}  // namespace vobix
