#pragma once

#include <string>
#include <string_view>

// Paths as the program keeps them: UTF-8 strings in the system's own form.
// On Windows both separators are taken, and a path may start with a drive
// letter ("C:\notes") or name a network share ("\\server\share\notes").

namespace vobix {

// The system's own separator: '/' on POSIX, '\' on Windows.
char PathSeparator();

// Whether c separates a path's parts ('/', and on Windows '\' too).
bool IsPathSeparator(char c);

// Whether path names its file from a root: "/..." on POSIX; "C:\...",
// "C:/..." and "\\server\share\..." on Windows.
bool IsAbsolutePath(std::string_view path);

// folder and name joined by one separator (none added when folder ends with
// one; the folder's own kind of separator when it holds one).
std::string JoinPath(std::string_view folder, std::string_view name);

// The folder that holds the last part of path, trailing separators aside;
// empty when path has no folder part. A root ("/", "C:\", a share) is its
// own end: its parent is empty.
std::string ParentFolder(std::string_view path);

// The folder a file at path is made in: ParentFolder, or "." for a bare name.
std::string FolderOfFile(std::string_view path);

// The last part of a path, trailing separators aside ("VobixNotes.dat" of
// "a/b/VobixNotes.dat/").
[[nodiscard]] inline std::string FileNameOf(std::string_view path) {
  while (path.size() > 1 && IsPathSeparator(path.back())) path.remove_suffix(1);
  std::size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  return std::string(path.substr(start));
}

}  // namespace vobix
