/*
 * Finds handheld users from the folder layout on disk. HotSyncFolderOf works on text alone: it
 * matches the known end of a note file's path part by part, steps over the user's part before it
 * and returns the folder above. UsersInHotSyncFolder takes such a folder, lists its subfolders and
 * keeps those in which the note file exists. Listing and the file test have one version for
 * Windows and one for other systems, with the same results expected of both. No state is kept
 * between calls.
 */
#include "platform/instaide/hotsync_folder.h"

#include <algorithm>
#include <utility>

#include "platform/paths.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/text.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace vobix::instaide {
namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two parts of a path name the same entry.
bool SamePart(std::string_view a, std::string_view b) {
#ifdef _WIN32
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
#else
  return a == b;
#endif
}

// The parts of a path, separators dropped.
std::vector<std::string_view> Parts(std::string_view path) {
  // The views point into the caller's text and live only as long as it does. HotSyncFolderOf
  // relies on this to turn a part back into an offset in its path.
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && IsPathSeparator(path[i])) ++i;
    const std::size_t start = i;
    while (i < path.size() && !IsPathSeparator(path[i])) ++i;
    // The test drops the empty part after a trailing separator: "a//b/" gives "a" and "b".
    if (i > start) parts.push_back(path.substr(start, i - start));
  }
  return parts;
}

// The note file of a user folder, built as the viewer builds it.
std::string NoteFileOf(const std::string& directory, std::string_view vobixDirectory,
                       std::string_view vobixFile) {
  return directory + PathSeparator() + std::string(vobixDirectory) + PathSeparator() +
         std::string(vobixFile);
}

bool NameBefore(const FolderUser& a, const FolderUser& b) {
  const auto folded = [](const std::string& s) {
    std::string out(s);
    for (char& c : out) c = FoldAscii(c);
    return out;
  };
  const std::string fa = folded(a.name);
  const std::string fb = folded(b.name);
  // Names that fold alike are ordered by their exact bytes, so "Ann" comes before "ann" whatever
  // order the listing gave them in.
  return fa != fb ? fa < fb : a.name < b.name;
}

#ifdef _WIN32
bool IsRegularFileByName(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (::GetFileAttributesExW(win32::Widen(path).c_str(), GetFileExInfoStandard, &data) == 0) return false;
  return (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::optional<std::vector<std::string>> SubfolderNames(const std::string& folder) {
  WIN32_FIND_DATAW found{};
  const HANDLE find = ::FindFirstFileExW(win32::Widen(JoinPath(folder, "*")).c_str(), FindExInfoBasic,
                                         &found, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<std::string> names;
  // The first entry is already in found when the loop starts. A continue jumps to the loop's
  // condition, so skipped entries still move the search on.
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
    const std::wstring_view name(found.cFileName);
    if (name == L"." || name == L"..") continue;
    names.push_back(win32::Narrow(name));
  } while (::FindNextFileW(find, &found) != 0);
  ::FindClose(find);
  return names;
}
#else
bool IsRegularFileByName(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::vector<std::string>> SubfolderNames(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    // Copied, because a later readdir may overwrite the entry.
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // stat follows symbolic links, so a link to a directory counts as a subfolder. An entry that
    // cannot be examined is skipped and does not fail the listing.
    if (::stat(JoinPath(folder, name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  return names;
}
#endif

}  // namespace

std::string HotSyncFolderOf(std::string_view lastSyncPath, std::string_view vobixDirectory,
                            std::string_view vobixFile) {
  std::vector<std::string_view> tail = Parts(vobixDirectory);
  const std::vector<std::string_view> file = Parts(vobixFile);
  if (file.empty()) return {};
  // The tail now holds the directory's parts and then the file's: "a/b" and "n.dat" give a, b,
  // n.dat.
  tail.insert(tail.end(), file.begin(), file.end());
  const std::vector<std::string_view> parts = Parts(lastSyncPath);
  // The user's folder and the HotSync folder above it come before the tail.
  if (parts.size() < tail.size() + 1) return {};
  // For "/home/pda/Ann/vobix/n.dat" with the tail vobix, n.dat there are 5 parts, so first is 3:
  // parts 3 and 4 must match the tail, and part 2, "Ann", is the user.
  const std::size_t first = parts.size() - tail.size();
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (!SamePart(parts[first + i], tail[i])) return {};
  }
  const std::string_view user = parts[first - 1];
  // The user's folder: lastSyncPath up to the end of that part.
  const std::size_t userEnd = static_cast<std::size_t>(user.data() - lastSyncPath.data()) + user.size();
  // Cutting the original text, not joining parts again, keeps its root and its own separators.
  std::string folder = ParentFolder(lastSyncPath.substr(0, userEnd));
  // Separators doubled before <user> are no part of the folder's name; a
  // root ("/", "C:\") keeps its own.
  while (folder.size() > 1 && IsPathSeparator(folder.back())) {
    const std::string_view rest = std::string_view(folder).substr(0, folder.size() - 1);
    // "/pda//" shrinks to "/pda", while "C:\" stops here because "C:" would remain. The size test
    // above keeps rest from being empty, which back() needs.
    if (rest.back() == ':' || std::all_of(rest.begin(), rest.end(), IsPathSeparator)) break;
    folder.pop_back();
  }
  return folder;
}

std::optional<std::vector<FolderUser>> UsersInHotSyncFolder(const std::string& folder,
                                                            std::string_view vobixDirectory,
                                                            std::string_view vobixFile) {
  // HotSyncFolderOf answers a path that does not fit with an empty text; it is reported like a
  // folder that cannot be listed, whereas a listed folder without users gives an empty list.
  if (folder.empty()) return std::nullopt;
  std::optional<std::vector<std::string>> names = SubfolderNames(folder);
  if (!names) return std::nullopt;
  std::vector<FolderUser> users;
  for (std::string& name : *names) {
    std::string directory = JoinPath(folder, name);
    if (!IsRegularFileByName(NoteFileOf(directory, vobixDirectory, vobixFile))) continue;
    // Both strings are moved out, so directory has to be built from name before this.
    users.push_back(FolderUser{std::move(name), std::move(directory)});
  }
  std::sort(users.begin(), users.end(), NameBefore);
  return users;
}

}  // namespace vobix::instaide
