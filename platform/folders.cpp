/*
 * Makes a folder and its missing parents by climbing until KindOfPath reports a folder, then
 * making them from the outermost down.
 */
#include "platform/folders.h"

#include <cerrno>

#include "platform/paths.h"

namespace vobix {

bool MakeFolders(const std::string& folder, std::vector<std::string>* created, int* error) {
  std::vector<std::string> missing;
  std::string path = folder;
  while (!path.empty()) {
    int why = 0;
    const PathKind kind = KindOfPath(path, &why);
    if (kind == PathKind::kFolder) break;
    if (kind != PathKind::kMissing) {
      *error = ENOTDIR;
      return false;
    }
    // kMissing also covers a look that failed; only ENOENT allows climbing further.
    if (why != ENOENT) {
      *error = why;
      return false;
    }
    missing.push_back(path);
    path = ParentFolder(path);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!MakeFolder(*it, error)) return false;
    created->push_back(*it);
  }
  return true;
}

}  // namespace vobix
