#pragma once

#include <QWidget>

#include <optional>

#include "render/screen_fit.h"

namespace vobix {

class CVobixNote;
class CVobixViewerApp;

// The child window that shows the current note: each paint picks the largest
// scale at which the note fits the client area, in device pixels, and draws
// the note centred. Blank when the note file was not found, when there is no
// current note, or when the area is too small for scale 1.
class CNoteView final : public QWidget {
  Q_OBJECT

 public:
  CNoteView(CVobixViewerApp& app, QWidget* parent);

  // The client area in device pixels (W and H of the fit).
  [[nodiscard]] QSize deviceClientSize() const;
  // What the last paint drew: the fit, or nullopt when it drew no note.
  [[nodiscard]] const std::optional<NoteFit>& lastFit() const { return m_lastFit; }

  // True when some bitmap of the note, drawn at this scale, covers every
  // pixel of the 160s x 124s drawing area (the background there need not be
  // erased first).
  [[nodiscard]] static bool CoversDrawingArea(const CVobixNote& note, int scale);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CVobixViewerApp& m_app;
  std::optional<NoteFit> m_lastFit;
};

}  // namespace vobix
