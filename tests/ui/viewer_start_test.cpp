// The built viewer started as a user starts it: Qt's own options on its
// command line, and a display that cannot be reached.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tools/notedb_writer/notedb_writer.h"

namespace {

namespace fs = std::filesystem;

// What one run of the viewer left behind, as Run fills it. Read exited before status: a viewer
// still alive at the deadline is killed, which leaves exited false and a status of 128 + 9 = 137.
// The tests below compare status, out and err with the exact texts a user would see.
struct Outcome {
  bool exited = false;  // false: still running after the wait, then stopped
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ViewerStart : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string, and dir_ can take it only after the call.
    std::string pattern = (fs::temp_directory_path() / "vobix-start-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    using namespace vobix::writer;
    NoteDb db;
    db.record(Record(1).body(Body().picture(TestPicture(160, 124, 4))));
    ASSERT_TRUE(db.writeTo((dir_ / "notes.dat").string()));
  }
  void TearDown() override {
    // With an error_code, remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the viewer with only the environment given (and a home of its own),
  // for at most `wait`; a viewer still running then counts as started.
  Outcome Run(const std::vector<std::string>& args, const std::vector<std::string>& env,
              std::chrono::milliseconds wait = std::chrono::milliseconds(1500)) {
    // Output goes to files rather than pipes, so a talkative viewer cannot block on a full pipe
    // while nobody reads. Each Run in a test uses the same two files, and O_TRUNC clears what the
    // run before wrote.
    const fs::path outPath = dir_ / "out.txt";
    const fs::path errPath = dir_ / "err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      std::vector<std::string> environment = {"HOME=" + dir_.string(),
                                              "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                                              "VOBIX_REGISTRY_FILE=" + (dir_ / "none.reg").string()};
      environment.insert(environment.end(), env.begin(), env.end());
      // The pointers lead into the strings of environment, so they are taken only once the last
      // string is in; a later insert could move the strings and leave them dangling. execve needs
      // the closing null pointer.
      std::vector<char*> envp;
      for (std::string& e : environment) envp.push_back(e.data());
      envp.push_back(nullptr);
      // execve takes pointers to non-const char, so the arguments are copied into strings the
      // child owns.
      std::vector<std::string> copies = args;
      std::string viewer = VOBIX_TEST_VIEWER;
      std::vector<char*> argv = {viewer.data()};
      for (std::string& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      execve(viewer.c_str(), argv.data(), envp.data());
      // Reached only when execve fails. _exit leaves at once, without the exit handlers and
      // buffered output the child inherited from the test program.
      _exit(127);
    }
    Outcome outcome;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
      // With WNOHANG waitpid returns 0 while the child runs and its pid once it has ended, so this
      // looks about every 20 ms until the deadline.
      if (waitpid(pid, &status, WNOHANG) == pid) {
        outcome.exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // SIGKILL cannot be caught or ignored, so the blocking wait after it returns; it also reaps
    // the child and fills status for the line below.
    if (!outcome.exited) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    // A normal exit gives its own code, such as 64; an end by signal gives 128 plus its number, so
    // a crash on SIGSEGV (11) reads as 139 with exited true.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = ReadAll(outPath);
    outcome.err = ReadAll(errPath);
    return outcome;
  }

  // An X display number with no server: no socket of it in /tmp/.X11-unix.
  static std::string FreeDisplay() {
    for (int n = 173; n < 400; ++n) {
      // Both the socket and the lock file must be absent. With X173 present and nothing for 174,
      // the answer is ":174".
      if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
          !fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
        return ":" + std::to_string(n);
      }
    }
    return ":399";
  }

  std::string Note() const { return (dir_ / "notes.dat").string(); }

  fs::path dir_;
};

TEST_F(ViewerStart, QtOptionsAreQtsAndTheRestIsTheViewers) {
  // Each of these starts the viewer: it is still running when looked at.
  const std::vector<std::vector<std::string>> starts = {
      {"-platform", "offscreen"},
      {"-platform", "offscreen", Note()},
      {"--platform", "offscreen", "-reverse", "-qwindowtitle", "Notes", Note()},
      {Note(), "-platform", "offscreen", "-style", "fusion"},
  };
  for (const auto& args : starts) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // The empty list leaves DISPLAY and WAYLAND_DISPLAY unset, so these runs can start only
    // through the offscreen platform on their command line.
    const Outcome o = Run(args, {});
    EXPECT_FALSE(o.exited) << "exit " << o.status << ": " << o.err;
  }
  // -display belongs to Qt as well, and names the display to reach.
  const std::string display = FreeDisplay();
  const Outcome named = Run({"-display", display, Note()}, {});
  EXPECT_EQ(named.status, 1) << named.err;
  EXPECT_EQ(named.err, "vobix-viewer: cannot reach the X display \"" + display +
                           "\" to show the window on\n");

  // What is not Qt's is checked as ever, with or without a display.
  const Outcome wrong = Run({"-platform", "offscreen", "-bogus"}, {});
  // 64 is EX_USAGE of sysexits.h, which tells a wrong command line from the status 1 of an
  // unreachable display.
  EXPECT_EQ(wrong.status, 64);
  EXPECT_EQ(wrong.err,
            "vobix-viewer: unrecognized option '-bogus'\n"
            "Try 'vobix-viewer --help' for more information.\n");
  const Outcome two = Run({"-display", ":0", Note(), Note()}, {});
  EXPECT_EQ(two.status, 64);
  const Outcome version = Run({"-platform", "offscreen", "--version"}, {});
  EXPECT_EQ(version.status, 0);
  // rfind with start 0 matches only at the beginning, so the version number that follows is left
  // open.
  EXPECT_EQ(version.out.rfind("vobix-viewer (Vobix! Viewer) ", 0), 0u) << version.out;
}

TEST_F(ViewerStart, UnreachableDisplayIsOneLineAndStatusOne) {
  const std::string display = FreeDisplay();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string says;
  };
  // The display is reached by default, with no note file, by -platform and by QT_QPA_PLATFORM; all
  // four ways must end in the same message.
  const Case cases[] = {
      {{Note()}, {"DISPLAY=" + display}, "the X display \"" + display + "\""},
      {{}, {"DISPLAY=" + display}, "the X display \"" + display + "\""},
      {{"-platform", "xcb", Note()}, {"DISPLAY=" + display}, "the X display \"" + display + "\""},
      {{Note()}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display}, "the X display \"" + display + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + ::testing::PrintToString(c.env));
    const Outcome o = Run(c.args, c.env);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, 1);
    // Comparing the whole of stderr also shows that no message of Qt's own comes with it.
    EXPECT_EQ(o.err, "vobix-viewer: cannot reach " + c.says + " to show the window on\n");
    EXPECT_EQ(o.out, "");
  }
  // Nothing named at all: said before Qt is asked.
  const Outcome none = Run({Note()}, {});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no display to show the window on"), std::string::npos) << none.err;
}

// Whether Qt's Wayland platform plugin is installed where Debian puts it.
bool WaylandPluginInstalled() {
  std::error_code ec;
  // A /usr/lib that cannot be read sets ec and gives an empty loop, so the answer is then false.
  for (const auto& arch : fs::directory_iterator("/usr/lib", ec)) {
    const fs::path platforms = arch.path() / "qt6/plugins/platforms";
    if (!fs::is_directory(platforms, ec)) continue;
    for (const auto& plugin : fs::directory_iterator(platforms, ec)) {
      if (plugin.path().filename().string().starts_with("libqwayland")) return true;
    }
  }
  return false;
}

TEST_F(ViewerStart, AMissingWaylandPluginIsNamedWithWhatToInstall) {
  // The message expected below appears only where the plugin is absent.
  if (WaylandPluginInstalled()) GTEST_SKIP() << "Qt's Wayland plugin is installed here";
  // The compositor may well be there: what is missing is the plugin.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string display;
  };
  // The last case sets no WAYLAND_DISPLAY, so the message has to name wayland-0, the default of
  // Wayland clients.
  const Case cases[] = {
      {{Note()}, {"WAYLAND_DISPLAY=wayland-5"}, "wayland-5"},
      {{Note()}, {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-6"}, "wayland-6"},
      {{"-platform", "wayland", Note()}, {}, "wayland-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + ::testing::PrintToString(c.env));
    const Outcome o = Run(c.args, c.env);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err,
              "vobix-viewer: Qt's Wayland platform plugin (\"wayland\") is not installed, so the window cannot be "
              "shown on the Wayland display \"" + c.display +
                  "\"; install the qt6-wayland package, or run the viewer on an X display (DISPLAY)\n");
    EXPECT_EQ(o.out, "");
  }
}

}  // namespace
