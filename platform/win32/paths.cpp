#include "platform/paths.h"

namespace vobix {
namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the root a path starts with: "C:\" (3), "C:" (2), a share
// "\\server\share\" (to the separator after the share's name), "\" (1);
// 0 for a relative path.
std::size_t RootLength(std::string_view path) {
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    return path.size() >= 3 && IsPathSeparator(path[2]) ? 3 : 2;
  }
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    std::size_t i = 2;
    for (int part = 0; part < 2; ++part) {
      while (i < path.size() && !IsPathSeparator(path[i])) ++i;
      if (part == 0 && i < path.size()) ++i;
    }
    return i < path.size() ? i + 1 : i;
  }
  return !path.empty() && IsPathSeparator(path[0]) ? 1 : 0;
}

}  // namespace

char PathSeparator() { return '\\'; }

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAbsolutePath(std::string_view path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsPathSeparator(path[2])) {
    return true;
  }
  // A share: "\\server\share", and "\\?\" long paths.
  return path.size() >= 3 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) &&
         !IsPathSeparator(path[2]);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && !IsPathSeparator(joined.back()) && joined.back() != ':') {
    // The folder's own kind of separator keeps the path in one style.
    const bool forward = joined.find('/') != std::string::npos &&
                         joined.find('\\') == std::string::npos;
    joined += forward ? '/' : '\\';
  }
  joined += name;
  return joined;
}

std::string ParentFolder(std::string_view path) {
  const std::size_t root = RootLength(path);
  while (path.size() > root && IsPathSeparator(path.back())) path.remove_suffix(1);
  if (path.size() <= root) return {};
  std::size_t cut = path.size();
  while (cut > root && !IsPathSeparator(path[cut - 1])) --cut;
  if (cut == 0) return {};
  if (cut == root) return std::string(path.substr(0, root));
  return std::string(path.substr(0, cut - 1));
}

std::string FolderOfFile(std::string_view path) {
  std::string parent = ParentFolder(path);
  return parent.empty() ? std::string(".") : parent;
}

}  // namespace vobix
