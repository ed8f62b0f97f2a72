/*
 * Builds the main window's title from the path's text alone.
 */
#include "app/window_texts.h"

#include "app/commands.h"
#include "platform/paths.h"

namespace vobix {

std::string WindowTitle(bool openedDirectly, std::string_view file) {
  std::string title = kAppTitle;
  if (!openedDirectly) return title;
  // Scans back to just past the last separator: "/a/b.pdb" gives start 3, so "b.pdb"; without a
  // separator start reaches 0.
  std::size_t start = file.size();
  while (start > 0 && !IsPathSeparator(file[start - 1])) --start;
  const std::string_view name = file.substr(start);
  title += " - ";
  title += name.empty() ? file : name;
  return title;
}

}  // namespace vobix
