#pragma once

#include <string>
#include <string_view>

// The main window's own texts, the same in every window.

namespace vobix {

// Shown in the middle of the note view while no note is on show.
inline constexpr char kOpenHint[] = "Open a note file with File > Open... or drop one here";

// The main window's title: the program's name, and for a note file the user
// named himself (on the command line, with File > Open or by a drop) " - "
// and that file's name, or its whole path where it ends in a separator and
// so has no name of its own.
[[nodiscard]] std::string WindowTitle(bool openedDirectly, std::string_view file);

}  // namespace vobix
