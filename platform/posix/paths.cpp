/*
 * Splits and joins slash-separated paths purely as text, without asking the file system or
 * resolving dots and links.
 */
#include "platform/paths.h"

namespace vobix {

char PathSeparator() { return '/'; }

bool IsPathSeparator(char c) { return c == '/'; }

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string ParentFolder(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return {};
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  // A slash at index 0 is kept, so "/etc" gives "/" rather than an empty string, which
  // FolderOfFile would turn into ".".
  return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

std::string FolderOfFile(std::string_view path) {
  std::string parent = ParentFolder(path);
  return parent.empty() ? std::string(".") : parent;
}

}  // namespace vobix
