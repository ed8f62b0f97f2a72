// vobix-viewer --check-setup over common set-ups, right and wrong: its exit
// status agrees with what the viewer shows, and each mistake gets its hint.

#include "app/setup_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/terminal_text.h"
#include "tests/app/app_world.h"

namespace vobix {
namespace {

using testing::AppWorld;
using testing::WriteText;

TEST(CheckSetup, ExitStatusAndHintsForCommonSetups) {
  struct Case {
    const char* name;
    std::function<void(AppWorld&)> setUp;
    int status;
    std::vector<std::string> says;
  };
  const std::string longName(300, 'x');
  // The users' folder of the world each case makes (a new temporary folder
  // each time): only its last part is known here.
  const std::string w0users = "/users (each folder in it that holds Vobix/VobixDB.pdb is a user of that name)";
  const Case cases[] = {
      {"everything in place", [](AppWorld&) {}, 0,
       {"read: ", "LastSyncPath: \"", "InstAide.dll: loaded", "Users file: ", "\"Zoe\", folder ",
        "2 notes, load status: fine", "First file shown: ", "Result: the viewer shows notes"}},
      {"no settings file", [](AppWorld& w) { std::filesystem::remove(w.dir / "HKEY_LOCAL_MACHINE.reg"); },
       1, {"looked at: ", "does not exist",
           // Pointing to what an installed viewer has: its manual page.
           "hint: write the settings file; the manual page shows one (man vobix-viewer, EXAMPLES).",
           "LastSyncPath: missing",
           "Result: the viewer shows no notes"}},
      {"home path without its trailing /",
       [](AppWorld& w) {
         std::string home = w.home();
         home.pop_back();
         w.writeRegistry({w.noteFile("Zoe"), home, AppWorld::kDir, AppWorld::kFile});
       },
       0, {"does not end with \"/\"", "homeInstAide.dll: not loaded"}},
      {"a users line with blanks for its tab",
       [](AppWorld& w) { WriteText(w.home() + "InstAide.users", "Zoe    " + w.userDir("Zoe") + "\n"); },
       1, {"line 1 of the users file has no tab", "Users: 0"}},
      {"a wrong file name",
       [](AppWorld& w) {
         w.writeRegistry({w.dir / "elsewhere.pdb", w.home(), AppWorld::kDir, "Vobix.pdb"});
       },
       1, {"Vobix/Vobix.pdb: does not exist", "First file shown: none"}},
      {"a value of 300 bytes",
       [&](AppWorld& w) { w.writeRegistry({w.noteFile("Zoe"), w.home(), AppWorld::kDir, longName}); },
       1, {"VobixFile: too long (300 bytes)", "must be shorter than 256 bytes"}},
      {"a FIFO for a note file",
       [](AppWorld& w) {
         std::filesystem::remove(w.noteFile("Zoe"));
         ::mkfifo(w.noteFile("Zoe").c_str(), 0600);
       },
       1, {"not a regular file", "must be a regular file", "Result: the viewer shows no notes"}},
      {"no users file: the HotSync folder",
       [](AppWorld& w) { std::filesystem::remove(w.home() + "InstAide.users"); },
       0, {"Users file: none found", "Source of users: the HotSync folder /", w0users,
           "\"Zoe\", folder ", "Result: the viewer shows notes"}},
      {"no users file and no HotSync folder",
       [](AppWorld& w) {
         std::filesystem::remove(w.home() + "InstAide.users");
         w.writeRegistry({w.dir / "last.pdb", w.home(), AppWorld::kDir, AppWorld::kFile});
       },
       1, {"Source of users: none", "the last synchronised file is shown", "hint: write a users file",
           "First file shown: "}},
      {"a relative LastSyncPath",
       [](AppWorld& w) { w.writeRegistry({"Palm/VobixDB.pdb", w.home(), AppWorld::kDir, AppWorld::kFile}); },
       1, {"LastSyncPath is a relative path", "First file shown: Palm/VobixDB.pdb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppWorld w;
    w.writeUsers({{"Zoe", false}});
    AppWorld::writeNotes(w.noteFile("Zoe"), {1, 2});
    w.writeRegistryFor("Zoe");
    c.setUp(w);
    const std::vector<std::string> candidates{w.dir / "HKEY_LOCAL_MACHINE.reg"};
    std::string report;
    const int status = CheckSetup(SetupCheckPlatform{w.registry, candidates, false, w.loader}, &report);
    EXPECT_EQ(status, c.status) << report;
    for (const std::string& text : c.says) EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;

    // The viewer itself agrees: notes on show exactly when the check says 0.
    w.app.InitInstanceBeforeWindow();
    EXPECT_EQ(w.app.NoteCount() > 0, status == 0) << report;
  }
}

// On Windows the report speaks of the registry and Windows's ways to mend
// things, never of a settings file, the manual page or $XDG_CONFIG_HOME.
TEST(CheckSetup, OnWindowsNamesTheRegistryKeysAndNoLinuxWays) {
  for (const bool usersFile : {false, true}) {
    SCOPED_TRACE(usersFile ? "with a users file" : "without one, and without VobixFile");
    AppWorld w;
    // Ann has no note file: said as Windows says it.
    if (usersFile) w.writeUsers({{"Zoe", true}, {"Ann", false}});
    AppWorld::writeNotes(w.noteFile("Zoe"), {1});
    w.writeRegistry({w.noteFile("Zoe"), w.home(), AppWorld::kDir,
                     usersFile ? std::optional<std::string>(AppWorld::kFile) : std::nullopt});
    const std::vector<std::string> none;
    std::string report;
    CheckSetup(SetupCheckPlatform{w.registry, none, false, w.loader, SetupCheckSystem::kWindowsRegistry}, &report);
    std::vector<std::string> says = {"Registry: HKEY_LOCAL_MACHINE, each value looked for in the 64-bit view",
                                     "key HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!: found",
                                     "LastSyncPath: \"", "(HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!)"};
    if (usersFile) {
      says.insert(says.end(), {"Source of users: the users file", "/Ann/Vobix/VobixDB.pdb: not found",
                               "Result: the viewer shows notes"});
    } else {
      says.insert(says.end(),
                  {"VobixFile: missing (not in HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! in either view)",
                   "run a HotSync, or add the string value with regedit"});
    }
    for (const std::string& text : says) EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
    for (const char* text : {"settings file", "man vobix-viewer", "XDG_CONFIG_HOME", "does not exist", "iconv"}) {
      EXPECT_EQ(report.find(text), std::string::npos) << text << "\n" << report;
    }
  }
}

// Whether the report is whole and plain text: every line printable UTF-8, it
// ends in its Result line, and nothing of the input's bytes broke it up.
void ExpectWholeReport(const std::string& report) {
  EXPECT_TRUE(IsUtf8(report)) << report;
  for (const char c : report) {
    const auto byte = static_cast<unsigned char>(c);
    ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << "byte " << int{byte} << " in\n" << report;
  }
  const std::size_t last = report.rfind("\nResult: ");
  ASSERT_NE(last, std::string::npos) << report;
  EXPECT_EQ(report.find('\n', last + 1), report.size() - 1) << report;
}

std::string Utf16Le(const std::string& ascii, bool byteOrderMark) {
  std::string out = byteOrderMark ? "\xFF\xFE" : "";
  for (const char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Users files and values in encodings and bytes the viewer does not expect:
// the report is always whole, and a users file that is not UTF-8 says so.
TEST(CheckSetup, ReportStaysWholeForAnyBytesAndNamesTheUsersFileEncoding) {
  struct Case {
    const char* name;
    std::function<std::string(AppWorld&)> usersFile;
    const char* hint;  // nullptr: no encoding hint
  };
  const Case cases[] = {
      {"UTF-16 with its byte-order mark",
       [](AppWorld& w) { return Utf16Le("Zoe\t" + w.userDir("Zoe") + "\r\n", true); }, "saved as UTF-16"},
      {"UTF-16 without one",
       [](AppWorld& w) { return Utf16Le("Zoe\t" + w.userDir("Zoe") + "\n", false); }, "saved as UTF-16"},
      {"Latin-1", [](AppWorld& w) { return "Zo\xEB\t" + w.userDir("Zoe") + "\n"; }, "not UTF-8"},
      {"control bytes and a lone continuation byte in a line",
       [](AppWorld& w) { return "Zoe\t" + w.userDir("Zoe") + "\nA\x1b[31m\x7F\x85\x80 line\n"; }, "not UTF-8"},
      {"UTF-8 with a byte-order mark", [](AppWorld& w) { return "\xEF\xBB\xBFZo\xC3\xAB\t" + w.userDir("Zoe") + "\n"; },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppWorld w;
    w.writeUsers({{"Zoe", false}});
    AppWorld::writeNotes(w.noteFile("Zoe"), {1, 2});
    w.writeRegistryFor("Zoe");
    WriteText(w.home() + "InstAide.users", c.usersFile(w));
    const std::vector<std::string> candidates{w.dir / "HKEY_LOCAL_MACHINE.reg"};
    std::string report;
    CheckSetup(SetupCheckPlatform{w.registry, candidates, false, w.loader}, &report);
    ExpectWholeReport(report);
    EXPECT_NE(report.find("Users: "), std::string::npos) << report;
    const std::size_t hint = report.find("hint: the users file is ");
    if (c.hint == nullptr) {
      EXPECT_EQ(hint, std::string::npos) << report;
    } else {
      EXPECT_NE(report.find(c.hint, hint), std::string::npos) << report;
    }
  }

  // Every byte value in a user's name and folder, in a skipped line and in
  // the settings file's values.
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    if (byte == '\n') continue;
    AppWorld w;
    const std::string b(1, static_cast<char>(byte));
    w.writeRegistry({w.dir / ("last" + b + ".pdb"), w.home(), "Vo" + b, AppWorld::kFile});
    WriteText(w.home() + "InstAide.users", "N" + b + "\t" + w.userDir("x" + b) + "\nskipped" + b + "\n");
    const std::vector<std::string> candidates{w.dir / "HKEY_LOCAL_MACHINE.reg"};
    std::string report;
    CheckSetup(SetupCheckPlatform{w.registry, candidates, false, w.loader}, &report);
    ExpectWholeReport(report);
  }
}

// --check-setup FILE: the file as the viewer shows it when named on its
// command line, whatever the settings say.
TEST(CheckSetup, ANamedNoteFileIsDescribedAsTheViewerShowsIt) {
  struct Case {
    const char* name;
    std::function<std::string(AppWorld&)> setUp;  // returns the file to name
    int status;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {"eight notes",
       [](AppWorld& w) {
         const std::string file = w.dir / "zoe.dat";
         AppWorld::writeNotes(file, {1, 2, 3, 4, 5, 6, 7, 8});
         return file;
       },
       0, {"Note file named on the command line: ", "8 notes, load status: fine", "Result: the viewer shows notes"}},
      {"an empty file",
       [](AppWorld& w) {
         const std::string file = w.dir / "empty.dat";
         WriteText(file, "");
         return file;
       },
       1, {"0 notes", "Result: the viewer shows no notes"}},
      {"missing", [](AppWorld& w) { return w.dir / "missing.dat"; }, 1,
       {"missing.dat: does not exist", "Result: the viewer shows no notes"}},
      {"a folder", [](AppWorld& w) { return w.dir.path(); }, 1, {"not a regular file"}},
      {"a name with a line break",
       [](AppWorld& w) {
         const std::string file = w.dir / "new\nline.dat";
         AppWorld::writeNotes(file, {4});
         return file;
       },
       0, {"new\\nline.dat", "1 note, load status: fine"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppWorld w;
    // Settings that would show other notes, and no settings at all, alike.
    w.writeUsers({{"Zoe", false}});
    AppWorld::writeNotes(w.noteFile("Zoe"), {1, 2});
    w.writeRegistryFor("Zoe");
    const std::string file = c.setUp(w);
    const std::vector<std::string> candidates{w.dir / "HKEY_LOCAL_MACHINE.reg"};
    std::string report;
    const int status = CheckSetup(SetupCheckPlatform{w.registry, candidates, false, w.loader}, &report, file);
    EXPECT_EQ(status, c.status) << report;
    ExpectWholeReport(report);
    for (const std::string& text : c.says) EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
    EXPECT_EQ(report.find("Settings file"), std::string::npos) << report;

    w.app.InitInstanceBeforeWindow(file);
    EXPECT_EQ(w.app.NoteCount() > 0, status == 0) << report;
  }
}

}  // namespace
}  // namespace vobix
