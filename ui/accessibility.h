#pragma once

#include <QString>

// What a screen reader is told about the window's own widgets, beyond what Qt
// says of its standard ones:
// - a toolbar button is named as its command ("Save As"), without the key;
//   the key ("Ctrl+S") is the button's shortcut;
// - the overview is a list whose items are the notes, each named "Note n",
//   the marked note the selected and (with the overview focused) focused
//   item.
// The note view's name and description are set by the frame as the note on
// show changes (NoteViewAccessibleName).

class QAction;
class QObject;

namespace vobix {

// Makes Qt ask the viewer first for the accessible side of its widgets. Once
// is enough; more calls change nothing.
void InstallAccessibility();

// Marks a toolbar button's action with its command's name and key, for the
// button's accessible name and shortcut.
void SetCommandAccessibility(QAction& action, const QString& name, const QString& key);

// The note view's accessible name: "Note 3 Of 12", "Note 0 Of 0" without
// notes.
[[nodiscard]] QString NoteViewAccessibleName(int currentIndex, int count);

}  // namespace vobix
