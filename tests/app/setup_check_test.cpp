// vobix-viewer --check-setup over common set-ups, right and wrong: its exit
// status agrees with what the viewer shows, and each mistake gets its hint.

#include "app/setup_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace vobix
