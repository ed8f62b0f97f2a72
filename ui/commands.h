#pragma once

#include <QString>

#include "app/commands.h"

// The Qt window's side of the command table (app/commands.h): each command's
// handler in the frame, and for the commands whose state is the window's own
// (a bar or the overview shown) its update handler. The menus, the toolbar,
// the keys, the dispatch and the command-state update are built from the
// table and these bindings.

namespace vobix {

class CMainFrame;

// What an update handler says about one command: whether it is enabled,
// whether its item is checked, and for a status pane its text.
struct CCmdUI {
  bool enabled = false;
  bool checked = false;
  QString text;
  void Enable(bool on = true) { enabled = on; }
  void SetCheck(bool on = true) { checked = on; }
  void SetText(const QString& t) { text = t; }
};

struct CommandBinding {
  int id = 0;
  void (CMainFrame::*handler)() = nullptr;
  // Enables and checks the command from the window's state; null for one
  // whose rule in the table says all.
  void (CMainFrame::*update)(CCmdUI&) const = nullptr;
};

// The binding of a command id, or null for none. The table is the frame's
// own (ui/frame_commands.cpp).
[[nodiscard]] const CommandBinding* BindingOf(int id);

}  // namespace vobix
