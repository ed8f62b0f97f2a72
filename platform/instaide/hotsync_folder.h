#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The HotSync folder as the install-aide library reads it when no users file
// names the users: the HotSync keeps one folder per handheld user in it, and
// writes a user's note file at <folder>/<user>/<vobixDirectory>/<vobixFile>.

namespace vobix::instaide {

// The HotSync folder that lastSyncPath lies in: lastSyncPath with its last
// parts <user>/<vobixDirectory>/<vobixFile> taken away (vobixDirectory may
// have parts of its own, or none). Empty when lastSyncPath does not end that
// way, or leaves no folder above <user>. On Windows the parts compare without
// regard to the case of ASCII letters, and either separator is taken.
std::string HotSyncFolderOf(std::string_view lastSyncPath, std::string_view vobixDirectory,
                            std::string_view vobixFile);

struct FolderUser {
  std::string name;       // the folder's name, UTF-8
  std::string directory;  // the folder's path
};

// The folders in the HotSync folder that hold <vobixDirectory>/<vobixFile> as
// a regular file (looked at by name, never opened), ordered by name (ASCII
// letters folded, then byte for byte). nullopt when the folder cannot be
// listed.
std::optional<std::vector<FolderUser>> UsersInHotSyncFolder(const std::string& folder,
                                                            std::string_view vobixDirectory,
                                                            std::string_view vobixFile);

}  // namespace vobix::instaide
