// Sync location discovery and the handheld users, over real registry files
// and real copies of the stand-in install-aide library.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_strings.h"
#include "platform/instaide/instaide.h"
#include "tests/app/app_world.h"

namespace vobix {
namespace {

using testing::AppWorld;

TEST(ViewerApp, FreshObject) {
  AppWorld w;
  const CVobixViewerApp& app = w.app;
  EXPECT_EQ(app.NoteCount(), 0);
  EXPECT_EQ(app.Status(), LOAD_OK);
  EXPECT_TRUE(app.Users().empty());
  EXPECT_EQ(app.CurrentNoteIndex(), 0);
  EXPECT_EQ(app.CurrentRecordId(), 0);
  EXPECT_EQ(app.GetRecordedFileTime().ToU64(), 0u);
  EXPECT_FALSE(app.IsFound());
  EXPECT_EQ(app.CurrentNote(), nullptr);
  for (const std::string& s : {app.GetLastSyncPath(), app.GetViewerHomePath(), app.GetVobixDirectory(),
                               app.GetVobixFile(), app.GetCurrentFile()}) {
    EXPECT_TRUE(s.empty());
  }
}

struct DiscoveryCase {
  const char* what;
  bool writeFile;
  AppWorld::Values values;
  bool found;
  const char* last;
  const char* homePath;
  const char* directory;
  const char* file;
};

TEST(FindSyncLocation, TableOfRegistryStates) {
  const std::string v300(300, 'v');
  const DiscoveryCase cases[] = {
      {"no registry file", false, {}, false, "", "", "", ""},
      {"all four", true, {"/l", "/h/", "D", "F"}, true, "/l", "/h/", "D", "F"},
      {"empty LastSyncPath is read", true, {"", "/h/", "D", "F"}, true, "", "/h/", "D", "F"},
      {"no LastSyncPath", true, {std::nullopt, "/h/", "D", "F"}, false, "", "", "", ""},
      {"no VobixViewerHomePath", true, {"/l", std::nullopt, "D", "F"}, false, "/l", "", "", ""},
      {"no VobixDirectory", true, {"/l", "/h/", std::nullopt, "F"}, false, "/l", "/h/", "", ""},
      {"no VobixFile", true, {"/l", "/h/", "D", std::nullopt}, false, "/l", "/h/", "D", ""},
      {"VobixFile of 300 characters", true, {"/l", "/h/", "D", v300}, false, "/l", "/h/", "D", ""},
      {"255 characters fit", true, {"/l", "/h/", "D", std::string(255, 'f')}, true, "/l", "/h/",
       "D", nullptr},
  };
  for (const DiscoveryCase& c : cases) {
    SCOPED_TRACE(c.what);
    AppWorld w;
    // Leftovers of an earlier discovery must not survive a failing one.
    w.app.SetVobixFile("stale");
    if (c.writeFile) w.writeRegistry(c.values);
    EXPECT_EQ(w.app.FindSyncLocation(), c.found);
    EXPECT_EQ(w.app.GetLastSyncPath(), c.last);
    EXPECT_EQ(w.app.GetViewerHomePath(), c.homePath);
    EXPECT_EQ(w.app.GetVobixDirectory(), c.directory);
    EXPECT_EQ(w.app.GetVobixFile(), c.file != nullptr ? std::string(c.file) : std::string(255, 'f'));
  }
}

TEST(FindSyncLocation, OnlyTheViewerKeyIsNotEnough) {
  AppWorld w;
  testing::WriteText(w.dir / "HKEY_LOCAL_MACHINE.reg",
                     "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer]\n"
                     "\"VobixViewerHomePath\"=\"/h/\"\n");
  EXPECT_FALSE(w.app.FindSyncLocation());
  EXPECT_TRUE(w.app.GetViewerHomePath().empty());
}

TEST(FindSyncLocation, SeesTheFileRewrittenBetweenTwoCalls) {
  AppWorld w;
  w.writeRegistry({"/l", "/h/", "D", "F"});
  ASSERT_TRUE(w.app.FindSyncLocation());
  w.writeRegistry({"/l2", "/h/", std::nullopt, "F"});
  EXPECT_FALSE(w.app.FindSyncLocation());
  EXPECT_EQ(w.app.GetLastSyncPath(), "/l2");
  EXPECT_EQ(w.app.GetVobixDirectory(), "");
  EXPECT_EQ(w.app.GetVobixFile(), "");
}

struct EnumerationCase {
  const char* what;
  std::vector<testing::UserSpec> users;
  std::string lastSync;  // a user's name, or a path when it starts with '/'
  bool otherCase;        // LastSyncPath spelled in upper case
  std::vector<std::string> listed;
  const char* current;  // "=last": the LastSyncPath; "": empty
};

TEST(EnumerateUsers, TableOfUserSets) {
  const EnumerationCase cases[] = {
      {"note files for users 0 and 2, last sync by 2",
       {{"u0", true}, {"u1", false}, {"u2", true}},
       "u2", false, {"u0", "u2"}, "=last"},
      {"both with files, last sync names neither",
       {{"u0", true}, {"u1", true}},
       "/elsewhere/x.pdb", false, {"u0", "u1"}, "=last"},
      {"user 0 without a file, last sync in other letter case",
       {{"u0", false}, {"u1", true}},
       "u1", true, {"u1"}, ""},
      {"user 0 without a file, last sync by user 1",
       {{"u0", false}, {"u1", true}},
       "u1", false, {"u1"}, "=last"},
      {"zero users", {}, "/elsewhere/x.pdb", false, {}, ""},
  };
  for (const EnumerationCase& c : cases) {
    SCOPED_TRACE(c.what);
    AppWorld w;
    w.writeUsers(c.users);
    std::string last = c.lastSync.front() == '/' ? c.lastSync : w.noteFile(c.lastSync);
    if (c.otherCase) {
      for (char& ch : last) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    w.writeRegistry({last, w.home(), AppWorld::kDir, AppWorld::kFile});
    ASSERT_TRUE(w.app.FindSyncLocation());
    w.app.SetCurrentFile("before");
    w.app.EnumerateUsers();
    EXPECT_EQ(w.userNames(), c.listed);
    EXPECT_EQ(w.app.GetCurrentFile(), std::string(c.current) == "=last" ? last : c.current);
    for (const auto& user : w.app.Users()) {
      EXPECT_EQ(user->GetFilePath(), w.noteFile(user->GetName()));
    }
  }
}

TEST(EnumerateUsers, WithoutTheLibraryTheLastSyncedFileIsCurrent) {
  struct Case {
    const char* what;
    const char* library;
    bool trailingSeparator;
  };
  const Case cases[] = {
      {"home path without its trailing separator", VOBIX_TEST_INSTAIDE, false},
      {"library without PltGetUserDirectory", VOBIX_TEST_INSTAIDE_NO_DIRECTORY, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppWorld w(c.library);
    w.writeUsers({{"u0", true}});
    std::string home = w.home();
    if (!c.trailingSeparator) home.pop_back();
    w.writeRegistry({"/last.pdb", home, AppWorld::kDir, AppWorld::kFile});
    ASSERT_TRUE(w.app.FindSyncLocation());
    w.app.EnumerateUsers();
    EXPECT_TRUE(w.app.Users().empty());
    EXPECT_EQ(w.app.GetCurrentFile(), "/last.pdb");
  }
}

// Without a users file the viewer's library finds the users in the HotSync
// folder; without that either, the last synchronised file is shown, as
// without the library.
TEST(EnumerateUsers, WithoutAUsersFileTheUsersAreTheHotSyncFolders) {
  struct Case {
    const char* what;
    const char* lastSyncUser;  // a user's note file; null: a path of another shape
    bool makeFiles;
    std::vector<std::string> listed;
    const char* current;  // "=last": the LastSyncPath; "": empty
  };
  const Case cases[] = {
      {"users u0 and u2 have note files", "u2", true, {"u0", "u2"}, "=last"},
      {"the last sync path is of another shape", nullptr, true, {}, "=last"},
      {"no user has a note file yet", "u2", false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppWorld w;
    for (const char* user : {"u2", "u1", "u0"}) std::filesystem::create_directories(w.userDir(user));
    if (c.makeFiles) {
      AppWorld::writeNotes(w.noteFile("u0"), {1});
      AppWorld::writeNotes(w.noteFile("u2"), {2});
    }
    const std::string last = c.lastSyncUser != nullptr ? w.noteFile(c.lastSyncUser) : w.dir / "last.pdb";
    w.writeRegistry({last, w.home(), AppWorld::kDir, AppWorld::kFile});
    ASSERT_TRUE(w.app.FindSyncLocation());
    w.app.EnumerateUsers();
    EXPECT_EQ(w.userNames(), c.listed);
    EXPECT_EQ(w.app.GetCurrentFile(), std::string(c.current) == "=last" ? last : c.current);
    for (const auto& user : w.app.Users()) EXPECT_EQ(user->GetFilePath(), w.noteFile(user->GetName()));
  }
}

// An installed viewer with no users file shows the last synchronised notes
// at once, and lists the users it found beside that user's folder.
TEST(EnumerateUsers, AViewerWithoutAUsersFileShowsTheNotesAtStartup) {
  AppWorld w;
  AppWorld::writeNotes(w.noteFile("Anna"), {7, 8});
  AppWorld::writeNotes(w.noteFile("Bob"), {9});
  w.writeRegistryFor("Bob");
  w.app.InitInstanceBeforeWindow();
  w.app.InitInstanceAfterWindow();
  EXPECT_TRUE(w.messages.messages().empty()) << w.messages.messages().front();
  EXPECT_EQ(w.app.GetCurrentFile(), w.noteFile("Bob"));
  EXPECT_EQ(w.recordIds(), (std::vector<std::int32_t>{9}));
  EXPECT_EQ(w.userNames(), (std::vector<std::string>{"Anna", "Bob"}));
}

TEST(EnumerateUsers, AgainAppendsOnlyNewUsersAndKeepsIndexes) {
  AppWorld w;
  w.writeUsers({{"u0", false}, {"u1", true}});
  w.writeRegistryFor("u1");
  ASSERT_TRUE(w.app.FindSyncLocation());
  w.app.EnumerateUsers();
  w.app.EnumerateUsers();
  EXPECT_EQ(w.userNames(), (std::vector<std::string>{"u1"}));
  w.writeUsers({{"u0", true}, {"u1", true}});
  w.app.EnumerateUsers();
  EXPECT_EQ(w.userNames(), (std::vector<std::string>{"u1", "u0"}));

  EXPECT_EQ(w.app.GetUser(1)->GetName(), "u0");
  EXPECT_EQ(w.app.GetUser(2), nullptr);
  EXPECT_EQ(w.app.GetUser(-1), nullptr);
  w.app.RemoveAllUsers();
  EXPECT_TRUE(w.app.Users().empty());
  w.app.RemoveAllUsers();
  EXPECT_EQ(w.app.GetUser(0), nullptr);
}

// Runs `body` in a child process as the unprivileged user nobody (root reads
// every file) and returns what it wrote, one finding a line; nullopt when
// that user cannot be taken on or cannot read the install-aide library.
std::optional<std::vector<std::string>> AsUnprivilegedUser(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(3);
    }
    if (::access(VOBIX_TEST_INSTAIDE, R_OK) != 0) ::_exit(4);
    const std::string out = body();
    (void)!::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  return lines;
}

// A user whose note file exists but cannot be read is listed, as one whose
// note file exists; choosing them says that it cannot be opened, and why.
TEST(EnumerateUsers, AUserWhoseNoteFileCannotBeReadIsListed) {
  const auto seen = AsUnprivilegedUser([] {
    AppWorld w;
    w.writeUsers({{"u0", true}, {"u1", true}, {"u2", true}});
    ::chmod(w.noteFile("u1").c_str(), 0);
    w.writeRegistryFor("u0");
    w.app.InitInstanceBeforeWindow();
    std::string out;
    for (const std::string& name : w.userNames()) out += name + " ";
    out += "\n" + w.noteFile("u1") + "\n";
    w.app.SwitchToUser(1);
    for (std::string text : w.messages.messages()) {
      for (std::size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, "|");
      out += text + "\n";
    }
    out += std::to_string(w.app.NoteCount()) + " notes\n";
    return out;
  });
  if (!seen) GTEST_SKIP() << "the user nobody cannot run this test here";
  ASSERT_EQ(seen->size(), 4u);
  EXPECT_EQ((*seen)[0], "u0 u1 u2 ");
  EXPECT_EQ((*seen)[2], "Cannot Open Vobix Image File \"" + (*seen)[1] + "\"|Permission denied");
  EXPECT_EQ((*seen)[3], "0 notes");
}

// A library of the test's own: user 1's PltGetUser fails and leaves the name
// buffer alone; every text is written without its terminating zero, filling
// the whole buffer.
namespace rogue {
std::string g_dir;  // the directory every user gets, set by the test
int32_t Count() { return 3; }
void Fill(const std::string& text, char* buffer, uint32_t* size) {
  std::memset(buffer, 'x', *size);
  std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), *size));
}
int32_t User(int32_t index, char* name, uint32_t* size) {
  if (index == 1) return -1;
  Fill(index == 0 ? "first" : "third", name, size);
  return 0;
}
int32_t Directory(const char* name, char* dir, uint32_t* size) {
  // The caller must hand over a terminated name of at most 255 bytes.
  if (std::strlen(name) > 255) return -1;
  std::memset(dir, 0, *size);
  std::memcpy(dir, g_dir.data(), g_dir.size());
  return 0;
}
class Library final : public LoadedLibrary {
 public:
  void* GetProcAddress(const char* n) override {
    if (std::strcmp(n, "PltGetUserCount") == 0) return reinterpret_cast<void*>(&Count);
    if (std::strcmp(n, "PltGetUser") == 0) return reinterpret_cast<void*>(&User);
    if (std::strcmp(n, "PltGetUserDirectory") == 0) return reinterpret_cast<void*>(&Directory);
    return nullptr;
  }
};
class Loader final : public LibraryLoader {
 public:
  LoadedLibrary* LoadLibrary(const std::string&) override { return &library; }
  Library library;
};
}  // namespace rogue

TEST(EnumerateUsers, GuardsAgainstUnterminatedAndFailedLibraryCalls) {
  AppWorld w;
  rogue::Loader loader;
  CVobixViewerApp app(AppPlatform{w.registry, w.profile, loader, w.messages});
  rogue::g_dir = w.userDir("shared");
  AppWorld::writeNotes(w.noteFile("shared"), {1});
  w.writeRegistry({w.noteFile("shared"), w.home(), AppWorld::kDir, AppWorld::kFile});
  ASSERT_TRUE(app.FindSyncLocation());
  app.EnumerateUsers();
  // User 1 is left out rather than listed again under user 0's name; the
  // names are cut at 255 bytes.
  ASSERT_EQ(app.Users().size(), 2u);
  EXPECT_EQ(app.Users()[0]->GetName(), "first" + std::string(250, 'x'));
  EXPECT_EQ(app.Users()[1]->GetName(), "third" + std::string(250, 'x'));
  EXPECT_EQ(app.GetCurrentFile(), w.noteFile("shared"));
}

}  // namespace
}  // namespace vobix
