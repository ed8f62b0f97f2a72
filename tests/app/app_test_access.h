#pragma once

#include <functional>
#include <string>
#include <utility>

#include "app/vobix_viewer_app.h"

namespace vobix {

// The application object's state, for tests that set up what the commands
// never make (an index past the store, a location not found) or read the
// store itself.
struct CVobixViewerAppTestAccess {
  static CVobixDatabase& Database(CVobixViewerApp& app) { return app.m_database; }
  static const CVobixDatabase& Database(const CVobixViewerApp& app) { return app.m_database; }
  static void SetCurrentNote(CVobixViewerApp& app, int index) { app.m_nCurrentNote = index; }
  static void SetFound(CVobixViewerApp& app, bool found) { app.m_bFound = found; }
  // Puts another load in the store's place (a file held by another process
  // can be had only where the system refuses opens: on Windows).
  static void SetLoad(CVobixViewerApp& app,
                      std::function<LoadResult(CVobixDatabase&, const std::string&, int)> load) {
    app.m_load = std::move(load);
  }
};

}  // namespace vobix
