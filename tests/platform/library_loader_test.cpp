/*
 * Loads a built library through DlLibraryLoader from a private home folder, resolves its functions
 * by name and checks which users they list. The library looks for its source again at each call:
 * the file named by VOBIX_INSTAIDE_USERS, then one in the config folder, then one beside the
 * library, and without a file the folders of the HotSync folder it was told about. These places
 * hang on process-wide environment variables, so Home has to set them before the library is asked.
 * The last tests turn to the loader itself and what it refuses.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/library_loader.h"
#include "platform/instaide/instaide.h"
#include "tests/platform/temp_dir.h"

namespace vobix {
namespace {

using vobix::testing::TempDir;
using vobix::testing::WriteText;

// A home directory holding a copy of the stand-in library and its users file.
struct Home {
  // Must stay above library, whose initial value is a path inside this folder.
  TempDir dir;
  std::string library;
  // Copying gives the test its own folder beside the library, where a users file can be put.
  // Clearing the override and pointing the config folder at a place with nothing in it yet keeps
  // the settings of the machine out of the results.
  explicit Home(const char* built = VOBIX_TEST_INSTAIDE) : library(dir / "InstAide.dll") {
    std::filesystem::copy_file(built, library);
    ::unsetenv("VOBIX_INSTAIDE_USERS");
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  }
};

// The library's functions as typed pointers. One stays null if the library has no such function,
// so tests check a pointer before they call it.
struct Api {
  PltGetUserCountFn count = nullptr;
  PltGetUserFn user = nullptr;
  PltGetUserDirectoryFn directory = nullptr;
};

// The casts check nothing at run time: a function type that differs from what the library exports
// would only show as a broken call.
Api Resolve(LoadedLibrary& lib) {
  return Api{reinterpret_cast<PltGetUserCountFn>(lib.GetProcAddress("PltGetUserCount")),
             reinterpret_cast<PltGetUserFn>(lib.GetProcAddress("PltGetUser")),
             reinterpret_cast<PltGetUserDirectoryFn>(lib.GetProcAddress("PltGetUserDirectory"))};
}

TEST(InstAide, ListsUsersOfTheFileBesideItInFileOrder) {
  Home home;
  // The comment, the blank line and the line without a tab are passed over, which leaves three
  // users. Cy has a tab with nothing after it and still counts, with an empty directory. Line ends
  // are mixed on purpose, since no carriage return may stay in a path.
  ASSERT_TRUE(WriteText(home.dir / "InstAide.users",
                        "# handheld users\r\nAnn Lee\t/home/ann/Palm\r\n\r\nno tab here\n"
                        "Bob\t/home/bob/Palm\nCy\t\n"));
  DlLibraryLoader loader;
  LoadedLibrary* lib = loader.LoadLibrary(home.library);
  ASSERT_NE(lib, nullptr);
  const Api api = Resolve(*lib);
  ASSERT_TRUE(api.count && api.user && api.directory);
  ASSERT_EQ(api.count(), 3);

  const char* names[] = {"Ann Lee", "Bob", "Cy"};
  const char* dirs[] = {"/home/ann/Palm", "/home/bob/Palm", ""};
  for (int i = 0; i < 3; ++i) {
    char name[256];
    // Goes in as the room in the buffer and can come back changed, as the 8 further down shows, so
    // it is set again before every call.
    std::uint32_t size = sizeof name;
    EXPECT_EQ(api.user(i, name, &size), 0);
    EXPECT_STREQ(name, names[i]);
    char dir[256];
    size = sizeof dir;
    // The directory is looked up by the name just returned, not by the index.
    EXPECT_EQ(api.directory(name, dir, &size), 0);
    EXPECT_STREQ(dir, dirs[i]);
  }

  // Failures leave an empty string and say so.
  char buf[4] = "xyz";
  std::uint32_t size = sizeof buf;
  // Three users have the indexes 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(api.user(3, buf, &size), -1);
  EXPECT_STREQ(buf, "");
  // The failed call left buf empty; without new text in it the next check for an empty string
  // would prove nothing.
  std::strcpy(buf, "xyz");
  size = sizeof buf;
  EXPECT_EQ(api.user(0, buf, &size), -2) << "Ann Lee does not fit in 4 bytes";
  // Seven characters and the closing zero: the size that a second try would need.
  EXPECT_EQ(size, 8u);
  EXPECT_STREQ(buf, "");
  std::strcpy(buf, "xyz");
  size = sizeof buf;
  EXPECT_EQ(api.directory("Nobody", buf, &size), -1);
  EXPECT_STREQ(buf, "");
}

TEST(InstAide, RereadsTheUsersFileAtEveryCallAndCountsZeroWithoutOne) {
  Home home;
  DlLibraryLoader loader;
  // Loaded once for the whole test, so the changing counts below come from reading the files again
  // and not from a new load.
  LoadedLibrary* lib = loader.LoadLibrary(home.library);
  ASSERT_NE(lib, nullptr);
  const Api api = Resolve(*lib);
  EXPECT_EQ(api.count(), 0) << "no users file";
  ASSERT_TRUE(WriteText(home.dir / "InstAide.users", ""));
  EXPECT_EQ(api.count(), 0);
  ASSERT_TRUE(WriteText(home.dir / "InstAide.users", "A\t/a\n"));
  EXPECT_EQ(api.count(), 1);

  // The environment variable names another users file.
  const std::string other = home.dir / "other.users";
  ASSERT_TRUE(WriteText(other, "A\t/a\nB\t/b\n"));
  ::setenv("VOBIX_INSTAIDE_USERS", other.c_str(), 1);
  // The file beside the library still lists one user, so a count of 2 shows that the named file
  // replaces it and is not added to it.
  EXPECT_EQ(api.count(), 2);
  ::unsetenv("VOBIX_INSTAIDE_USERS");
}

// Boils a list down to its first name, by which a test can tell which users file was read. An
// empty list and a failing call both give "(none)".
std::string FirstName(const Api& api) {
  char name[256];
  std::uint32_t size = sizeof name;
  if (api.count() < 1 || api.user(0, name, &size) != 0) return "(none)";
  return name;
}

TEST(InstAide, UsersFileFromTheEnvironmentThenTheConfigFolderThenBesideTheLibrary) {
  Home home;
  DlLibraryLoader loader;
  LoadedLibrary* lib = loader.LoadLibrary(home.library);
  ASSERT_NE(lib, nullptr);
  const Api api = Resolve(*lib);
  const std::string config = home.dir / "config/Tarnwick/InstAide.users";
  const std::string named = home.dir / "named.users";
  // The files are added from the lowest rank to the highest and each has its own first name, so
  // the answer has to change at every step while the lower files stay in place.
  ASSERT_TRUE(WriteText(home.dir / "InstAide.users", "Beside\t/b\n"));
  EXPECT_EQ(FirstName(api), "Beside");
  // A byte-order mark is no part of the first name.
  ASSERT_TRUE(WriteText(config, "\xEF\xBB\xBFZoe\t/z\n"));
  EXPECT_EQ(FirstName(api), "Zoe");
  ASSERT_TRUE(WriteText(named, "Named\t/n\n"));
  ::setenv("VOBIX_INSTAIDE_USERS", named.c_str(), 1);
  EXPECT_EQ(FirstName(api), "Named");
  ::unsetenv("VOBIX_INSTAIDE_USERS");

  // Without XDG_CONFIG_HOME the config folder is ~/.config.
  ::unsetenv("XDG_CONFIG_HOME");
  // Copied into a string at once, since the pointer from getenv may not outlast the setenv that
  // follows.
  const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::setenv("HOME", home.dir.path().c_str(), 1);
  ASSERT_TRUE(WriteText(home.dir / ".config/Tarnwick/InstAide.users", "Dot\t/d\n"));
  // The file beside the library is still there, so this also shows that the default config folder
  // ranks above it.
  EXPECT_EQ(FirstName(api), "Dot");
  ::setenv("HOME", oldHome.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home.dir / "config").c_str(), 1);

  // What is no regular file is passed over (and never read from), the next
  // place counts.
  std::filesystem::remove(config);
  ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);
  // Nobody writes to the FIFO, so a plain blocking open would hang the test here.
  EXPECT_EQ(FirstName(api), "Beside");
  // Named by the environment, a FIFO or a device lists no users and does
  // not hang.
  for (const std::string& path : {config, std::string("/dev/zero")}) {
    ::setenv("VOBIX_INSTAIDE_USERS", path.c_str(), 1);
    // A path from the environment is final: the file beside the library still lists a user, yet it
    // is not used in place of the unusable one.
    EXPECT_EQ(api.count(), 0) << path;
  }
  ::unsetenv("VOBIX_INSTAIDE_USERS");
}

TEST(InstAide, AUsersFileOverTheLimitIsSaidOnStandardError) {
  Home home;
  DlLibraryLoader loader;
  LoadedLibrary* lib = loader.LoadLibrary(home.library);
  ASSERT_NE(lib, nullptr);
  const Api api = Resolve(*lib);
  const std::string users = home.dir / "InstAide.users";
  ASSERT_TRUE(WriteText(users, "A\t/a\n"));
  // 64 << 20 is 67108864 bytes, and one more crosses the limit. The first line still names a user,
  // so a count of 0 means the file is refused whole, not read up to the limit.
  std::filesystem::resize_file(users, (std::uintmax_t{64} << 20) + 1);  // sparse
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(api.count(), 0);
  EXPECT_EQ(api.count(), 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(users), std::string::npos) << said;
  EXPECT_NE(said.find("64 MiB"), std::string::npos) << said;
  // The first and the last place of the path agree only if it occurs once, though count() ran
  // twice.
  EXPECT_EQ(said.find(users), said.rfind(users)) << "said once, not at every enumeration";
}

// Where the users came from, and the path the library names for it.
std::pair<int32_t, std::string> Source(LoadedLibrary& lib) {
  const auto source = reinterpret_cast<InstAideUserSourceFn>(lib.GetProcAddress("InstAideUserSource"));
  // A library without this function gives -9 as the kind, and nothing is called through a null
  // pointer.
  if (source == nullptr) return {-9, ""};
  char path[512];
  std::uint32_t size = sizeof path;
  const int32_t kind = source(path, &size);
  return {kind, path};
}

// Goes through the list as a caller would: the count, each name by index, then the directory by
// that name. Names and directories end up in the same order. dirs is added to and not cleared, so
// it should come in empty.
std::vector<std::string> AllUsers(const Api& api, std::vector<std::string>* dirs) {
  std::vector<std::string> names;
  const int32_t n = api.count();
  for (int32_t i = 0; i < n; ++i) {
    char name[256];
    char dir[256];
    std::uint32_t size = sizeof name;
    api.user(i, name, &size);
    size = sizeof dir;
    api.directory(name, dir, &size);
    names.emplace_back(name);
    dirs->emplace_back(dir);
  }
  return names;
}

// Without a users file the library lists the folders of the HotSync folder
// that hold a note file, once it is told where the last HotSync wrote.
TEST(InstAide, WithoutAUsersFileFindsTheUsersInTheHotSyncFolder) {
  Home home;
  const std::string sync = home.dir / "HotSync";
  const auto noteFile = [&](const std::string& user, const std::string& dir) {
    return sync + "/" + user + "/" + dir + "/VobixDB.pdb";
  };
  // Made in another order than the sorted one expected below, so the order of creation cannot pass
  // for the right one. The bytes after "Bo " are a single UTF-8 letter.
  for (const char* user : {"zed", "Anna", "Bo \xC3\xA9"}) {
    ASSERT_TRUE(WriteText(noteFile(user, "Vobix"), "x"));
    ASSERT_TRUE(WriteText(noteFile(user, "Data/Vobix"), "x"));
  }
  std::filesystem::create_directories(sync + "/NoNotes/Vobix");            // no note file
  // Something does exist at the right path here, so a test for mere existence would wrongly list
  // Folder as a user.
  std::filesystem::create_directories(noteFile("Folder", "Vobix"));        // a folder in its place
  ASSERT_TRUE(WriteText(sync + "/loose.txt", "x"));                        // no folder
  ASSERT_TRUE(WriteText(sync + "/NotAFolder", "x"));

  DlLibraryLoader loader;
  LoadedLibrary* lib = loader.LoadLibrary(home.library);
  ASSERT_NE(lib, nullptr);
  const Api api = Resolve(*lib);
  const auto setLocation =
      reinterpret_cast<InstAideSetSyncLocationFn>(lib->GetProcAddress("InstAideSetSyncLocation"));
  ASSERT_NE(setLocation, nullptr);
  EXPECT_EQ(api.count(), 0);
  EXPECT_EQ(Source(*lib), std::make_pair(int32_t{INSTAIDE_SOURCE_NONE}, std::string()))
      << "no users file and no location: no source at all";

  // The location is the path of the last file written, with the directory and file name that end
  // it. Taking those off, and then the user's folder, leaves the folder to list:
  // HotSync/Anna/Data/Vobix/VobixDB.pdb with Data/Vobix and VobixDB.pdb leads to HotSync/Anna and
  // so to HotSync.
  struct Case {
    const char* what;
    std::string last;
    const char* directory;
    const char* file;
    int32_t source;
    std::vector<std::string> users;
  };
  const std::vector<std::string> all{"Anna", "Bo \xC3\xA9", "zed"};
  // An empty list has two meanings here. If the folder is found but no user has the file, the
  // source is still the HotSync folder; if the path does not end as told or leads to no folder,
  // there is no source. The last file itself need not exist, as the case of the user New shows.
  const Case cases[] = {
      {"the last sync by zed", noteFile("zed", "Vobix"), "Vobix", "VobixDB.pdb", INSTAIDE_SOURCE_HOTSYNC_FOLDER, all},
      {"a directory of two parts", noteFile("Anna", "Data/Vobix"), "Data/Vobix", "VobixDB.pdb",
       INSTAIDE_SOURCE_HOTSYNC_FOLDER, all},
      {"doubled separators", sync + "//Anna//Vobix//VobixDB.pdb", "Vobix", "VobixDB.pdb",
       INSTAIDE_SOURCE_HOTSYNC_FOLDER, all},
      {"a last sync by a user not synced yet", noteFile("New", "Vobix"), "Vobix", "VobixDB.pdb",
       INSTAIDE_SOURCE_HOTSYNC_FOLDER, all},
      {"no user has the file", sync + "/zed/Vobix/Other.pdb", "Vobix", "Other.pdb",
       INSTAIDE_SOURCE_HOTSYNC_FOLDER, {}},
      {"letter case differs (file names are exact here)", noteFile("zed", "Vobix"), "vobix", "VobixDB.pdb",
       INSTAIDE_SOURCE_NONE, {}},
      {"the last sync path ends otherwise", home.dir / "elsewhere.pdb", "Vobix", "VobixDB.pdb",
       INSTAIDE_SOURCE_NONE, {}},
      {"no folder above the user", "zed/Vobix/VobixDB.pdb", "Vobix", "VobixDB.pdb", INSTAIDE_SOURCE_NONE, {}},
      {"the HotSync folder is missing", home.dir / "gone/zed/Vobix/VobixDB.pdb", "Vobix", "VobixDB.pdb",
       INSTAIDE_SOURCE_NONE, {}},
      {"no file name", noteFile("zed", "Vobix"), "Vobix", "", INSTAIDE_SOURCE_NONE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The library stays loaded through the loop, so each call has to replace the location of the
    // case before.
    setLocation(c.last.c_str(), c.directory, c.file);
    std::vector<std::string> dirs;
    EXPECT_EQ(AllUsers(api, &dirs), c.users);
    for (std::size_t i = 0; i < dirs.size(); ++i) EXPECT_EQ(dirs[i], sync + "/" + c.users[i]);
    EXPECT_EQ(Source(*lib).first, c.source);
    if (c.source == INSTAIDE_SOURCE_HOTSYNC_FOLDER) {
      // Paths compare part by part, so a doubled separator left in the answer makes no difference,
      // as it would between strings.
      EXPECT_EQ(std::filesystem::path(Source(*lib).second), std::filesystem::path(sync));
    }
  }

  // A users file, wherever it is found, names the users alone.
  setLocation(noteFile("zed", "Vobix").c_str(), "Vobix", "VobixDB.pdb");
  ASSERT_TRUE(WriteText(home.dir / "InstAide.users", "Filed\t/f\n"));
  EXPECT_EQ(FirstName(api), "Filed");
  EXPECT_EQ(api.count(), 1);
  EXPECT_EQ(Source(*lib), std::make_pair(int32_t{INSTAIDE_SOURCE_USERS_FILE}, home.dir / "InstAide.users"));
  // An empty users file is a source of no users.
  ASSERT_TRUE(WriteText(home.dir / "InstAide.users", ""));
  // The location is still set and would give three users; that the file exists is enough to shut
  // the folder out, until the file is removed below.
  EXPECT_EQ(api.count(), 0);
  EXPECT_EQ(Source(*lib).first, INSTAIDE_SOURCE_USERS_FILE);
  std::filesystem::remove(home.dir / "InstAide.users");
  EXPECT_EQ(api.count(), 3);
  // Forgetting the location leaves no source.
  setLocation(nullptr, nullptr, nullptr);
  EXPECT_EQ(api.count(), 0);
  EXPECT_EQ(Source(*lib).first, INSTAIDE_SOURCE_NONE);
}

TEST(DlLibraryLoader, KeepsOneObjectPerLibraryAndRefusesRelativePaths) {
  Home home;
  DlLibraryLoader loader;
  LoadedLibrary* first = loader.LoadLibrary(home.library);
  ASSERT_NE(first, nullptr);
  // The same pointer comes back, so callers asking for one library share one object.
  EXPECT_EQ(loader.LoadLibrary(home.library), first);
  EXPECT_EQ(loader.size(), 1u);
  EXPECT_EQ(first->GetProcAddress("NoSuchFunction"), nullptr);

  EXPECT_EQ(loader.LoadLibrary(""), nullptr);
  // dlopen would look for a bare name in the system's library folders, and a path with ./ hangs on
  // the working folder; neither would surely name the copy in home.
  EXPECT_EQ(loader.LoadLibrary("InstAide.dll"), nullptr);
  EXPECT_EQ(loader.LoadLibrary("./InstAide.dll"), nullptr);
  EXPECT_EQ(loader.LoadLibrary(home.dir / "missing.dll"), nullptr);
  // A file that is no library.
  ASSERT_TRUE(WriteText(home.dir / "text.dll", "not a library"));
  EXPECT_EQ(loader.LoadLibrary(home.dir / "text.dll"), nullptr);
  // None of the failed loads left an entry behind.
  EXPECT_EQ(loader.size(), 1u);
}

// A function that is missing does not fail the load. It shows only as a null pointer in Api, so
// callers have to check each one.
TEST(DlLibraryLoader, TestLibraryWithoutUserDirectoryLacksOnlyThatFunction) {
  Home home(VOBIX_TEST_INSTAIDE_NO_DIRECTORY);
  DlLibraryLoader loader;
  LoadedLibrary* lib = loader.LoadLibrary(home.library);
  ASSERT_NE(lib, nullptr);
  const Api api = Resolve(*lib);
  EXPECT_NE(api.count, nullptr);
  EXPECT_NE(api.user, nullptr);
  EXPECT_EQ(api.directory, nullptr);
}

}  // namespace
}  // namespace vobix
