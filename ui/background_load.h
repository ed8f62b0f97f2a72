#pragma once

#include <functional>
#include <memory>
#include <string>

#include "notedb/vobix_database.h"

// Reading a note file off the window's thread. The window's thread goes on
// with its event loop meanwhile (it repaints and answers; the change watch
// waits, as in any loop of its own), with the busy cursor; once the reading
// has taken kShowAfterMs, a progress dialog with Cancel shows over the window.
// The file has been opened and checked by the caller before: only the
// reading runs elsewhere. The store read is handed back to the window's
// thread, which takes it in.

class QWidget;

namespace vobix {

struct BackgroundLoadOutcome {
  bool cancelled = false;  // Cancel was pressed: nothing was read into `notes`
  std::unique_ptr<CVobixDatabase> notes;
  LoadResult result;
};

struct BackgroundLoadOptions {
  int showAfterMs = 500;
  // Runs on the reading thread before the file is read (tests: a slow file).
  std::function<void()> beforeRead;
  // Runs on the window's thread once the progress dialog shows (tests).
  std::function<void(QWidget* progress)> progressShown;
  // Read aside also a file on a local disk, which the window otherwise reads
  // at once (tests).
  bool alwaysAside = false;
};

// Reads the note file at `path` into a store of its own. A file that changed
// while it was read (its time, its size, or another file at its name) is read
// again, so that what is handed back is never a file caught half written.
[[nodiscard]] BackgroundLoadOutcome LoadInBackground(const std::string& path, QWidget* parent,
                                                     const BackgroundLoadOptions& options = {});

}  // namespace vobix
