#pragma once

#include <QWidget>

class QPainter;

#include <optional>
#include <vector>

#include "app/window_texts.h"
#include "bitmap/vobix_bitmap.h"
#include "render/screen_fit.h"

namespace vobix {

class CVobixNote;
class CVobixViewerApp;
class PainterDeviceContext;

// The child window that shows the current note: each paint picks the largest
// scale at which the note fits the client area, in device pixels, and draws
// the note centred. Blank when the area is too small for scale 1 for the
// note on show; with no note on show, a hint in the middle says how to open
// a note file, wrapped where the view is narrow.
class CNoteView final : public QWidget {
  Q_OBJECT

 public:
  CNoteView(CVobixViewerApp& app, QWidget* parent);

  // The client area in device pixels (W and H of the fit).
  [[nodiscard]] QSize deviceClientSize() const;
  // What the last paint drew: the fit, or nullopt when it drew no note.
  [[nodiscard]] const std::optional<NoteFit>& lastFit() const { return m_lastFit; }

  // True when some bitmap of the note, drawn at the fit, covers every pixel
  // of the 160s x 124s drawing area (the background there need not be erased
  // first). Each bitmap of the note that might is planned in `dc` as the
  // note's drawing will stretch it, so that the drawing uses the same plan;
  // its DIB is held in `held`, which must outlive the drawing.
  [[nodiscard]] static bool CoversDrawingArea(PainterDeviceContext& dc, const CVobixNote& note,
                                              const NoteFit& fit, std::vector<HeldDib>& held);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void DrawOpenHint(QPainter& painter) const;

  CVobixViewerApp& m_app;
  std::optional<NoteFit> m_lastFit;
};

}  // namespace vobix
