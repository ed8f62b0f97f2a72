// A real window under Xvfb: the built viewer started on a setup laid out as
// an installation (its home folder holding InstAide.dll and the users file, a
// registry file, two handheld users with sample notes), keys pressed through
// the X server's input device, and the screen compared with the renderer's
// own drawing of the expected note at the expected scale and place.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSettings>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "notedb/vobix_database.h"
#include "render/painter_device_context.h"
#include "render/screen_fit.h"
#include "tests/platform/temp_dir.h"

namespace vobix {
namespace {

using namespace std::chrono_literals;

bool OnPath(const std::string& tool) {
  const std::string cmd = "command -v " + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// A child process with its own environment additions; killed when it goes.
class Child {
 public:
  Child(std::vector<std::string> argv, std::vector<std::string> env, int stdoutFd = -1) {
    pid_ = fork();
    if (pid_ == 0) {
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      unsetenv("QT_QPA_PLATFORM");
      if (stdoutFd >= 0) dup2(stdoutFd, 3);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  [[nodiscard]] bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

std::string RunShell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  return out;
}

// The ring of a note on the screen: the first horizontal black run whose
// length is 160 s + 2, with black sides 124 s + 2 high.
struct Ring {
  int left = 0, top = 0, scale = 0;
};

std::optional<Ring> FindRing(const QImage& img) {
  const QRgb black = qRgb(0, 0, 0);
  for (int y = 0; y < img.height(); ++y) {
    int x = 0;
    while (x < img.width()) {
      if (img.pixel(x, y) != black) {
        ++x;
        continue;
      }
      int end = x;
      while (end < img.width() && img.pixel(end, y) == black) ++end;
      const int length = end - x;
      if (length >= 162 && (length - 2) % 160 == 0) {
        const int s = (length - 2) / 160;
        const int bottom = y + 124 * s + 1;
        bool sides = bottom < img.height();
        for (int j = y; sides && j <= bottom; ++j) {
          sides = img.pixel(x, j) == black && img.pixel(end - 1, j) == black;
        }
        if (sides) return Ring{x, y, s};
      }
      x = end;
    }
  }
  return std::nullopt;
}

QImage Screenshot(const std::string& display, const std::string& file) {
  RunShell("DISPLAY=" + display + " import -window root png:" + file + " 2>/dev/null");
  return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

// The view around the ring: the background that stretches from the ring's
// sides to the view's sunken edge.
QRect ViewAround(const QImage& img, const Ring& r) {
  const QRgb bg = img.pixel(r.left - 1, r.top + 1);
  const int midY = r.top + 2;
  const int midX = r.left + 2;
  int l = r.left - 1, t = r.top - 1, rr = r.left + 160 * r.scale + 2, b = r.top + 124 * r.scale + 2;
  while (l > 0 && img.pixel(l - 1, midY) == bg) --l;
  while (rr + 1 < img.width() && img.pixel(rr + 1, midY) == bg) ++rr;
  while (t > 0 && img.pixel(midX, t - 1) == bg) --t;
  while (b + 1 < img.height() && img.pixel(midX, b + 1) == bg) ++b;
  return QRect(QPoint(l, t), QPoint(rr, b));
}

// How many pixels of the note area on screen differ from the renderer's own
// drawing of `note` at the ring's scale.
int Differences(const QImage& screen, const Ring& r, CVobixNote& note) {
  const int s = r.scale;
  QImage expected(160 * s + 2, 124 * s + 2, QImage::Format_RGB32);
  expected.fill(screen.pixel(r.left + 1, r.top + 1 + 124 * s));  // background
  {
    QPainter painter(&expected);
    PainterDeviceContext dc(painter);
    note.Draw(dc, 1, 1, s);
  }
  int diff = 0;
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x)
      if (screen.pixel(r.left + x, r.top + y) != expected.pixel(x, y)) ++diff;
  return diff;
}

TEST(RealWindow, NoteAtTheFitScaleAndPlaceAndEndShowsTheLast) {
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  testing::TempDir dir;
  const std::string root = dir.path();
  const std::string home = root + "/lib/vobix-viewer/";
  std::filesystem::create_directories(home);
  std::filesystem::copy_file(VOBIX_TEST_INSTAIDE, home + "InstAide.dll");
  std::string users;
  for (const std::string name : {"Zoe", "Adam"}) {
    const std::string folder = root + "/HotSync/" + name + "/Vobix";
    std::filesystem::create_directories(folder);
    const std::string cmd = std::string(VOBIX_TEST_MAKE_SAMPLE) + " '" + folder + "/Notes.dat'" +
                            (name == "Adam" ? " --notes 3 --variant adam" : "") + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    users += name + "\t" + root + "/HotSync/" + name + "\n";
  }
  std::ofstream(home + "InstAide.users") << users;
  const std::string noteFile = root + "/HotSync/Zoe/Vobix/Notes.dat";
  std::ofstream(root + "/registry.reg")
      << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\n"
      << "\"LastSyncPath\"=\"" << noteFile << "\"\n\"VobixDirectory\"=\"Vobix\"\n"
      << "\"VobixFile\"=\"Notes.dat\"\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer]\n"
      << "\"VobixViewerHomePath\"=\"" << home << "\"\n";
  // A window of 720 x 640 from the last run's settings.
  {
    QSettings settings(QString::fromStdString(root + "/config/Tarnwick/Vobix! Viewer.conf"), QSettings::IniFormat);
    settings.setValue("Vobix! Viewer/StartupX", 720);
    settings.setValue("Vobix! Viewer/StartupY", 640);
  }

  CVobixDatabase db;
  ASSERT_TRUE(db.Load(noteFile).added);
  ASSERT_GE(db.m_notes.size(), 3u);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Child xvfb({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, fds[1]);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string display = ":" + number;

  Child viewer({VOBIX_TEST_VIEWER},
               {"DISPLAY=" + display, "VOBIX_REGISTRY_FILE=" + root + "/registry.reg",
                "XDG_CONFIG_HOME=" + root + "/config"});
  std::string window;
  for (int i = 0; i < 100 && window.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    window = RunShell("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Vobix! Viewer$' 2>/dev/null | head -1");
    while (!window.empty() && (window.back() == '\n' || window.back() == '\r')) window.pop_back();
  }
  ASSERT_FALSE(window.empty()) << "the viewer's window did not appear";
  std::this_thread::sleep_for(500ms);

  const std::string shot = root + "/shot.png";
  const QImage first = Screenshot(display, shot);
  ASSERT_FALSE(first.isNull());
  const std::optional<Ring> ring = FindRing(first);
  ASSERT_TRUE(ring) << "no note frame on the screen";
  const QRect view = ViewAround(first, *ring);
  const std::optional<NoteFit> fit = FitNoteToClient(view.width(), view.height());
  ASSERT_TRUE(fit);
  EXPECT_GE(ring->scale, 3);
  EXPECT_EQ(ring->scale, fit->scale);
  EXPECT_EQ(ring->left + 1 - view.left(), fit->x);
  EXPECT_EQ(ring->top + 1 - view.top(), fit->y);
  EXPECT_EQ(Differences(first, *ring, *db.m_notes.front()), 0);

  RunShell("DISPLAY=" + display + " xdotool windowfocus --sync " + window + " key End 2>/dev/null");
  std::this_thread::sleep_for(500ms);
  const QImage last = Screenshot(display, shot);
  const std::optional<Ring> ringAfter = FindRing(last);
  ASSERT_TRUE(ringAfter);
  EXPECT_EQ(ringAfter->left, ring->left);
  EXPECT_EQ(ringAfter->top, ring->top);
  EXPECT_EQ(Differences(last, *ringAfter, *db.m_notes.back()), 0);
  EXPECT_NE(Differences(last, *ringAfter, *db.m_notes.front()), 0);
}

// A note file named on the command line: no setup at all, the title names
// the file, and Space, Backspace and the wheel step through its notes.
TEST(RealWindow, NamedFileOpensWithoutSetupAndSpaceBackspaceAndWheelStep) {
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  testing::TempDir dir;
  const std::string root = dir.path();
  const std::string folder = root + "/copied from the old PC";
  std::filesystem::create_directories(folder);
  const std::string noteFile = folder + "/VobixNotes.dat";
  const std::string make = std::string(VOBIX_TEST_MAKE_SAMPLE) + " '" + noteFile + "' >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  CVobixDatabase db;
  ASSERT_TRUE(db.Load(noteFile).added);
  ASSERT_GE(db.m_notes.size(), 3u);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Child xvfb({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, fds[1]);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string display = ":" + number;

  // No settings file anywhere: discovery would find nothing.
  Child viewer({VOBIX_TEST_VIEWER, noteFile},
               {"DISPLAY=" + display, "VOBIX_REGISTRY_FILE=" + root + "/none.reg",
                "XDG_CONFIG_HOME=" + root + "/config", "XDG_CONFIG_DIRS=" + root + "/none"});
  std::string window;
  for (int i = 0; i < 100 && window.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    window = RunShell("DISPLAY=" + display +
                      " xdotool search --onlyvisible --name '^Vobix! Viewer - VobixNotes\\.dat$' 2>/dev/null | head -1");
    while (!window.empty() && (window.back() == '\n' || window.back() == '\r')) window.pop_back();
  }
  ASSERT_FALSE(window.empty()) << "no window titled after the file";
  std::this_thread::sleep_for(500ms);
  const std::string shot = root + "/shot.png";
  const QImage first = Screenshot(display, shot);
  const std::optional<Ring> ring = FindRing(first);
  ASSERT_TRUE(ring) << "no note on the screen (a message box in the way?)";
  EXPECT_EQ(Differences(first, *ring, *db.m_notes[0]), 0);

  // The ring is found in screen coordinates (the window need not sit in the
  // corner), so the pointer moves in them too.
  const std::string mouse = " mousemove " + std::to_string(ring->left + 20) + " " +
                            std::to_string(ring->top + 20);
  struct Step {
    const char* what;
    std::string xdotool;
    std::size_t note;
  } const steps[] = {
      {"space", "key space", 1},
      {"wheel down", mouse.substr(1) + " click 5", 2},
      {"wheel up", "click 4", 1},
      {"backspace", "key BackSpace", 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    RunShell("DISPLAY=" + display + " xdotool windowfocus --sync " + window + " " + step.xdotool + " 2>/dev/null");
    std::this_thread::sleep_for(400ms);
    const QImage now = Screenshot(display, shot);
    const std::optional<Ring> at = FindRing(now);
    ASSERT_TRUE(at);
    EXPECT_EQ(Differences(now, *at, *db.m_notes[step.note]), 0);
  }
}

// A note file dragged from another program (as a file manager drags one) and
// dropped on the window: it opens, the title names it, and it is taken as a
// copy, so the file stays where it was.
TEST(RealWindow, DroppedFileOpensAndStaysWhereItWas) {
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  testing::TempDir dir;
  const std::string root = dir.path();
  const std::string first = root + "/VobixNotes.dat";
  const std::string dropped = root + "/Dropped Notes.dat";
  for (const std::string& cmd :
       {std::string(VOBIX_TEST_MAKE_SAMPLE) + " '" + first + "' >/dev/null",
        std::string(VOBIX_TEST_MAKE_SAMPLE) + " '" + dropped + "' --notes 3 --variant other >/dev/null"}) {
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  CVobixDatabase db;
  ASSERT_TRUE(db.Load(dropped).added);
  ASSERT_EQ(db.m_notes.size(), 3u);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Child xvfb({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, fds[1]);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string display = ":" + number;

  Child viewer({VOBIX_TEST_VIEWER, first},
               {"DISPLAY=" + display, "VOBIX_REGISTRY_FILE=" + root + "/none.reg",
                "XDG_CONFIG_HOME=" + root + "/config"});
  // The source tells on its standard output what the drop took.
  const std::string taken = root + "/taken.txt";
  const int out = open(taken.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(out, 0);
  Child source({"sh", "-c", "exec \"$0\" \"$1\" >&3", VOBIX_TEST_DRAG_SOURCE, dropped}, {"DISPLAY=" + display}, out);
  close(out);
  const auto windowNamed = [&](const std::string& pattern) {
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
      std::this_thread::sleep_for(100ms);
      window = RunShell("DISPLAY=" + display + " xdotool search --onlyvisible --name '" + pattern +
                        "' 2>/dev/null | head -1");
      while (!window.empty() && (window.back() == '\n' || window.back() == '\r')) window.pop_back();
    }
    return window;
  };
  ASSERT_FALSE(windowNamed("^Vobix! Viewer - VobixNotes\\.dat$").empty());
  ASSERT_FALSE(windowNamed("^drag source$").empty());
  std::this_thread::sleep_for(500ms);

  // Press on the source (at 860, 600), drag over the viewer's window in the
  // middle of the screen, let go.
  // A busy machine can let go before the two programs have agreed on the
  // drop; the drag is then tried again.
  std::string opened;
  for (int attempt = 0; attempt < 3 && opened.empty(); ++attempt) {
    RunShell("DISPLAY=" + display +
             " xdotool mousemove 900 640 mousedown 1 sleep 0.3 mousemove 700 500 sleep 0.3 mousemove 530 400"
             " sleep 0.3 mousemove 512 384 sleep 0.5 mouseup 1 2>/dev/null");
    opened = windowNamed("^Vobix! Viewer - Dropped Notes\\.dat$");
  }
  EXPECT_FALSE(opened.empty()) << "the title does not name the file";
  std::this_thread::sleep_for(500ms);
  const QImage shot = Screenshot(display, root + "/shot.png");
  const std::optional<Ring> ring = FindRing(shot);
  ASSERT_TRUE(ring);
  EXPECT_EQ(Differences(shot, *ring, *db.m_notes[0]), 0);
  std::string took;
  for (int i = 0; i < 20 && took.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    took = RunShell("tail -n 1 '" + taken + "'");
  }
  EXPECT_EQ(took, "copy\n");
  EXPECT_TRUE(std::filesystem::exists(dropped));
}

// The window size kept for the next run is the client extent the window is
// left at, whatever resized it: here the window system itself (as a tiling
// window manager or a keyboard resize would), not a drag of a border.
TEST(RealWindow, TheSizeLeftIsKeptAsTheClientExtent) {
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  testing::TempDir dir;
  const std::string root = dir.path();
  const std::string noteFile = root + "/VobixNotes.dat";
  ASSERT_EQ(std::system((std::string(VOBIX_TEST_MAKE_SAMPLE) + " '" + noteFile + "' >/dev/null").c_str()), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Child xvfb({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, fds[1]);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string display = ":" + number;

  const pid_t viewer = fork();
  if (viewer == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    execl(VOBIX_TEST_VIEWER, VOBIX_TEST_VIEWER, noteFile.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string window;
  for (int i = 0; i < 100 && window.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    window = RunShell("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Vobix! Viewer - ' 2>/dev/null | head -1");
    while (!window.empty() && (window.back() == '\n' || window.back() == '\r')) window.pop_back();
  }
  ASSERT_FALSE(window.empty()) << "the viewer's window did not appear";
  RunShell("DISPLAY=" + display + " xdotool windowsize --sync " + window + " 600 500 2>/dev/null");
  std::this_thread::sleep_for(300ms);
  const std::string geometry = RunShell("DISPLAY=" + display + " xdotool getwindowgeometry " + window);
  EXPECT_NE(geometry.find("600x500"), std::string::npos) << geometry;
  RunShell("DISPLAY=" + display + " xdotool windowfocus --sync " + window + " key ctrl+q 2>/dev/null");
  int status = -1;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(viewer, &status, WNOHANG) == viewer) break;
    std::this_thread::sleep_for(100ms);
    status = -1;
  }
  if (status == -1) {
    kill(viewer, SIGKILL);
    waitpid(viewer, &status, 0);
    FAIL() << "the viewer did not exit on Ctrl+Q";
  }
  QSettings settings(QString::fromStdString(root + "/config/Tarnwick/Vobix! Viewer.conf"), QSettings::IniFormat);
  EXPECT_EQ(settings.value("Vobix! Viewer/StartupX").toInt(), 600);
  EXPECT_EQ(settings.value("Vobix! Viewer/StartupY").toInt(), 500);
}

}  // namespace
}  // namespace vobix

int main(int argc, char** argv) {
  // The renderer's reference drawing needs no screen.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
