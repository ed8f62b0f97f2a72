// The viewer's stand-in for the handheld maker's install-aide library.
//
// It lists the handheld users from a users file, the first of these that
// opens as a regular file (platform/files.h):
//   1. the file named by the environment variable VOBIX_INSTAIDE_USERS, when
//      that is set and not empty (then no other users file is looked at);
//   2. $XDG_CONFIG_HOME/Tarnwick/InstAide.users (~/.config when unset; on
//      Windows %APPDATA%\Tarnwick\InstAide.users), which the user can edit
//      without administrator rights;
//   3. "InstAide.users" in the directory this library was loaded from.
// Each line is a user name, a tab, and the user's directory; a UTF-8
// byte-order mark at the start is dropped, empty lines and lines starting
// with '#' are skipped, a line without a tab is skipped, a trailing CR is
// dropped. Users are numbered in file order.
//
// When no users file opens, and the caller has said where the HotSync wrote
// its last note file (InstAideSetSyncLocation), the users are the folders of
// the HotSync folder that hold a note file, named after the folder and in the
// order of their names (platform/instaide/hotsync_folder.h). Without either
// there is no source of users: InstAideUserSource says so, and the viewer
// then does as it does without the library.
//
// The file is read and parsed once per enumeration: PltGetUserCount, which a
// caller calls first, reads it afresh; PltGetUser and PltGetUserDirectory
// answer from that reading (and read the file when nothing has been read
// yet). Users added while a program runs so appear at its next enumeration.
// A users file larger than kMaxUsersFileBytes (64 MiB, about a million users)
// lists no users, and says so on standard error once per such file.
//
// Results: 0 on success; -1 when the users file cannot be read, the index is
// outside the list or no user has the name; -2 when the text does not fit in
// the caller's buffer, *size then holding the bytes needed. On any failure the
// buffer holds an empty string (when it has room for one).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/instaide/instaide.h"
#include "platform/instaide/hotsync_folder.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/paths.h"

#ifdef _WIN32
#define INSTAIDE_EXPORT extern "C" __declspec(dllexport)
#else
#define INSTAIDE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr std::size_t kMaxUsersFileBytes = std::size_t{64} << 20;
constexpr std::string_view kUsersFileName = "InstAide.users";

struct User {
  std::string name;
  std::string directory;
};

// The users of the last reading, and each name's first index.
struct UserList {
  bool read = false;
  int32_t source = INSTAIDE_SOURCE_NONE;
  // The users file read, or the HotSync folder listed.
  std::string path;
  std::vector<User> users;
  std::unordered_map<std::string, std::size_t> byName;
};

// Where the HotSync wrote its last note file, as the caller said.
struct SyncLocation {
  std::string lastSyncPath;
  std::string vobixDirectory;
  std::string vobixFile;
};

std::mutex g_mutex;
UserList g_list;
SyncLocation g_location;
std::string g_warnedTooLarge;

std::string BesideLibrary() {
  const std::string library = vobix::ModuleFileContaining(reinterpret_cast<const void*>(&BesideLibrary));
  const std::string folder = vobix::ParentFolder(library);
  if (folder.empty()) return {};
  return vobix::JoinPath(folder, kUsersFileName);
}

std::vector<std::string> Candidates() {
  if (auto named = vobix::EnvironmentValue("VOBIX_INSTAIDE_USERS")) return {*named};
  std::vector<std::string> out;
  if (auto settings = vobix::UserSettingsFolder()) {
    out.push_back(vobix::JoinPath(vobix::JoinPath(*settings, "Tarnwick"), kUsersFileName));
  }
  if (std::string beside = BesideLibrary(); !beside.empty()) out.push_back(std::move(beside));
  return out;
}

void Parse(std::string_view text, UserList* list) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    // A zero byte would cut the name short on the caller's side.
    if (line.find('\0') != std::string_view::npos) continue;
    list->users.push_back(User{std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    list->byName.emplace(list->users.back().name, list->users.size() - 1);
  }
}

// The users of the HotSync folder, when the location is known and the folder
// can be listed; false otherwise.
bool ReadHotSyncFolder() {
  if (g_location.lastSyncPath.empty()) return false;
  const std::string folder = vobix::instaide::HotSyncFolderOf(
      g_location.lastSyncPath, g_location.vobixDirectory, g_location.vobixFile);
  auto users = vobix::instaide::UsersInHotSyncFolder(folder, g_location.vobixDirectory, g_location.vobixFile);
  if (!users) return false;
  g_list.source = INSTAIDE_SOURCE_HOTSYNC_FOLDER;
  g_list.path = folder;
  for (vobix::instaide::FolderUser& user : *users) {
    g_list.users.push_back(User{std::move(user.name), std::move(user.directory)});
    g_list.byName.emplace(g_list.users.back().name, g_list.users.size() - 1);
  }
  return true;
}

// Reads the users afresh into g_list: from the users file, else from the
// HotSync folder; false when neither gave a list.
bool ReadUsers() {
  g_list = UserList{};
  g_list.read = true;
  for (const std::string& path : Candidates()) {
    std::vector<std::uint8_t> bytes;
    const vobix::ReadFileResult result = vobix::ReadRegularFile(path, kMaxUsersFileBytes, &bytes);
    if (result == vobix::ReadFileResult::kCannotOpen) continue;
    g_list.source = INSTAIDE_SOURCE_USERS_FILE;
    g_list.path = path;
    if (result == vobix::ReadFileResult::kTooLarge) {
      if (g_warnedTooLarge != path) {
        std::fprintf(stderr, "InstAide: the users file %s is larger than %zu MiB; no users are listed.\n",
                     path.c_str(), kMaxUsersFileBytes >> 20);
        g_warnedTooLarge = path;
      }
      return false;
    }
    if (result != vobix::ReadFileResult::kOk) return false;
    if (g_warnedTooLarge == path) g_warnedTooLarge.clear();
    Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &g_list);
    return true;
  }
  return ReadHotSyncFolder();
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
  const std::lock_guard<std::mutex> lock(g_mutex);
  ReadUsers();
  return static_cast<int32_t>(g_list.users.size());
}

INSTAIDE_EXPORT int32_t PltGetUser(int32_t index, char* name, uint32_t* size) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_list.read) ReadUsers();
  if (index < 0 || static_cast<std::size_t>(index) >= g_list.users.size()) {
    Clear(name, size);
    return -1;
  }
  return Put(g_list.users[static_cast<std::size_t>(index)].name, name, size);
}

// Not part of the maker's interface: the users file the last reading used
// (empty when none), for the viewer's set-up check.
INSTAIDE_EXPORT int32_t InstAideUsersFile(char* path, uint32_t* size) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_list.read) ReadUsers();
  return Put(g_list.source == INSTAIDE_SOURCE_USERS_FILE ? g_list.path : std::string(), path, size);
}

// Not part of the maker's interface: where the last HotSync wrote its note
// file, for finding the users without a users file (instaide.h).
INSTAIDE_EXPORT void InstAideSetSyncLocation(const char* lastSyncPath, const char* vobixDirectory,
                                             const char* vobixFile) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  const auto text = [](const char* s) { return s != nullptr ? std::string(s) : std::string(); };
  g_location = SyncLocation{text(lastSyncPath), text(vobixDirectory), text(vobixFile)};
  if (g_location.vobixFile.empty()) g_location = SyncLocation{};
  // The next question reads the users afresh.
  g_list.read = false;
}

// Not part of the maker's interface: where the users of the last reading
// came from (instaide.h).
INSTAIDE_EXPORT int32_t InstAideUserSource(char* path, uint32_t* size) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_list.read) ReadUsers();
  if (Put(g_list.path, path, size) == -1) return -1;
  return g_list.source;
}

#ifndef INSTAIDE_WITHOUT_USER_DIRECTORY
INSTAIDE_EXPORT int32_t PltGetUserDirectory(const char* name, char* directory, uint32_t* size) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_list.read) ReadUsers();
  if (name != nullptr) {
    const auto it = g_list.byName.find(name);
    if (it != g_list.byName.end()) return Put(g_list.users[it->second].directory, directory, size);
  }
  Clear(directory, size);
  return -1;
}
#endif
