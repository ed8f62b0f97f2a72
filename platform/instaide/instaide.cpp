// The viewer's stand-in for the handheld maker's install-aide library.
//
// It lists the handheld users from a users file: the file named by the
// environment variable VOBIX_INSTAIDE_USERS when that is set and not empty,
// else "InstAide.users" in the directory this library was loaded from. Each
// line is a user name, a tab, and the user's directory; empty lines and lines
// starting with '#' are skipped, a line without a tab is skipped, a trailing
// CR is dropped. Users are numbered in file order. The file is read afresh at
// every call; the library keeps no state.
//
// Results: 0 on success; -1 when the users file cannot be read, the index is
// outside the list or no user has the name; -2 when the text does not fit in
// the caller's buffer, *size then holding the bytes needed. On any failure the
// buffer holds an empty string (when it has room for one).

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/instaide/instaide.h"

#define INSTAIDE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::size_t kMaxUsersFileBytes = 1u << 20;

struct User {
  std::string name;
  std::string directory;
};

std::string UsersFilePath() {
  const char* named = std::getenv("VOBIX_INSTAIDE_USERS");
  if (named != nullptr && *named != '\0') return named;
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&UsersFilePath), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return path + "InstAide.users";
}

bool ReadUsers(std::vector<User>* users) {
  const std::string path = UsersFilePath();
  if (path.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::string text;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < kMaxUsersFileBytes) {
    text.append(chunk, n);
  }
  std::fclose(f);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // A zero byte would cut the name short on the caller's side.
    if (line.find('\0') != std::string::npos) continue;
    users->push_back(User{line.substr(0, tab), line.substr(tab + 1)});
  }
  return true;
}

int32_t Put(const std::string& text, char* buffer, uint32_t* size) {
  if (buffer == nullptr || size == nullptr) return -1;
  if (text.size() + 1 > *size) {
    if (*size > 0) buffer[0] = '\0';
    *size = static_cast<uint32_t>(text.size() + 1);
    return -2;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *size = static_cast<uint32_t>(text.size() + 1);
  return 0;
}

void Clear(char* buffer, const uint32_t* size) {
  if (buffer != nullptr && size != nullptr && *size > 0) buffer[0] = '\0';
}

}  // namespace

INSTAIDE_EXPORT int32_t PltGetUserCount(void) {
  std::vector<User> users;
  if (!ReadUsers(&users)) return 0;
  return static_cast<int32_t>(users.size());
}

INSTAIDE_EXPORT int32_t PltGetUser(int32_t index, char* name, uint32_t* size) {
  std::vector<User> users;
  if (!ReadUsers(&users) || index < 0 || static_cast<std::size_t>(index) >= users.size()) {
    Clear(name, size);
    return -1;
  }
  return Put(users[static_cast<std::size_t>(index)].name, name, size);
}

#ifndef INSTAIDE_WITHOUT_USER_DIRECTORY
INSTAIDE_EXPORT int32_t PltGetUserDirectory(const char* name, char* directory, uint32_t* size) {
  std::vector<User> users;
  if (name != nullptr && ReadUsers(&users)) {
    for (const User& u : users) {
      if (u.name == name) return Put(u.directory, directory, size);
    }
  }
  Clear(directory, size);
  return -1;
}
#endif
