// The overview against the note view on a 5,000-note database of 160 x 124
// bitmaps at 8 bits (about 100 MB), offscreen, in a 1280 x 1024 window.
// Each pair times the same user action on both sides, from the command or
// the key to the painted window:
//
// - first screen: G from the note view on note 1, the overview shown and
//   painted, against G from the overview back to the note view on note 1,
//   shown and painted (each side from the same state: the file loaded,
//   nothing converted);
// - Page Down: the overview's Page Down with its repaint against the note
//   view's Page Down to the next note with its repaint (nothing converted
//   on either side beforehand);
// - the same first screen from the file: loaded afresh, then the overview or
//   the note view shown;
// - memory: the resident memory after Page Down through every note, against
//   the load's bound (twice the file plus 64 MiB above what the process held
//   before the load).
//
// Beside those it prints the two figures the overview was first measured by:
// the first screen and the Page Down against a bare repaint of the note view
// on a note converted already, with none of the view's switch, the key's way
// through the window or the conversion of what comes into view on that side.
//
// The sides run in turn, in an order that alternates from round to round;
// each round gives one ratio per pair and the medians are printed at the end.
// VOBIX_OVERVIEW_ROUNDS sets the number of rounds (15 by default).
//
// Offscreen (the default) the times are the paint's alone. With
// QT_QPA_PLATFORM=xcb on a display (Xvfb with a 1280 x 1024 screen or
// more) they run until the X server has the painted window, as a user sees
// it: bench/ui/overview_on_display.sh runs it so.

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/vobix_viewer_app.h"
#include "bench/common/measure.h"
#include "bench/common/note_files.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_note.h"
#include "platform/posix/library_loader.h"
#include "platform/message_sink.h"
#include "platform/profile_store.h"
#include "platform/posix/registry.h"
#include "ui/main_frame.h"
#include "ui/note_view.h"
#include "ui/overview_view.h"
#include "ui/resource.h"

namespace {

namespace fs = std::filesystem;
using namespace vobix;
using Clock = std::chrono::steady_clock;

constexpr int kNotes = 5000;

// The time from `start` until the window is on the display: on a real
// display (QT_QPA_PLATFORM=xcb) the server has taken and shown what the
// paint sent it once a round trip returns; offscreen there is nothing to
// wait for (and sync() would run the queued window events on one side only).
double MsSince(Clock::time_point start) {
  static const bool onDisplay = QGuiApplication::platformName() != QLatin1String("offscreen");
  if (onDisplay) QGuiApplication::sync();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Lets every converted bitmap go: the next paint converts what it draws.
void ReleaseAll(const CVobixViewerApp& app) {
  for (int i = 0; i < app.NoteCount(); ++i) {
    for (const auto& element : app.NoteAt(i)->m_elements) {
      if (element && element->IsKindOf<CVobixBitmap>()) static_cast<const CVobixBitmap&>(*element).ReleaseDib();
    }
  }
}

struct Bench {
  explicit Bench(const std::string& noteFile)
      : app(AppPlatform{registry, profile, loader, messages}) {
    app.InitInstanceBeforeWindow(noteFile);
    frame = std::make_unique<CMainFrame>(app);
    app.SetMainWindow(frame.get());
    frame->LoadFrame();
    frame->resize(1280, 1024);
    frame->show();
    Settle();
  }
  ~Bench() { app.SetMainWindow(nullptr); }

  void ShowView() {
    if (frame->OverviewShown()) frame->OnCommand(ID_VIEW_OVERVIEW);
    Settle();
  }
  void ShowOverview() {
    if (!frame->OverviewShown()) frame->OnCommand(ID_VIEW_OVERVIEW);
    Settle();
  }
  // What the event loop does between two user actions: the posted events,
  // and the objects deleted later. processEvents() alone never deletes
  // those (the window layout's geometry animations, one per relayout):
  // they would pile up under the window's widgets, and every later
  // relayout, post and search among the children (the toolbar's check of
  // its buttons on each G) would pay for the pile, on both sides alike.
  static void Settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // G: the other view shown on note 1 with nothing converted, and the time
  // to the painted window (the command shows the view and paints it at once).
  double Toggle() {
    app.SelectNote(0);
    Settle();
    ReleaseAll(app);
    const auto start = Clock::now();
    frame->OnCommand(ID_VIEW_OVERVIEW);
    return MsSince(start);
  }
  double OverviewFirstScreen() {
    ShowView();
    return Toggle();
  }
  double SingleFirstNote() {
    ShowOverview();
    return Toggle();
  }
  // Page Down with nothing converted; the overview repaints at once after
  // the key, as the note view's key does by itself.
  double OverviewPageDown() {
    ShowOverview();
    if (app.CurrentNoteIndex() > kNotes - 200) app.SelectNote(0);
    Settle();
    ReleaseAll(app);
    const auto start = Clock::now();
    QTest::keyClick(frame->overview(), Qt::Key_PageDown);
    frame->overview()->viewport()->repaint();
    return MsSince(start);
  }
  double SinglePageDown() {
    ShowView();
    if (app.CurrentNoteIndex() >= kNotes - 1) app.SelectNote(0);
    Settle();
    ReleaseAll(app);
    const auto start = Clock::now();
    QTest::keyClick(frame->view(), Qt::Key_PageDown);
    return MsSince(start);
  }
  // The same from the file: loaded afresh, then note 1 or the overview shown.
  double SingleFromLoad() {
    ShowOverview();
    const auto start = Clock::now();
    app.ReloadNotes();
    frame->OnCommand(ID_VIEW_OVERVIEW);
    return MsSince(start);
  }
  double OverviewFromLoad() {
    ShowView();
    const auto start = Clock::now();
    app.ReloadNotes();
    frame->OnCommand(ID_VIEW_OVERVIEW);
    return MsSince(start);
  }
  // The note view's paint alone, of a note converted already and on show.
  double SingleRepaint() {
    ShowView();
    const auto start = Clock::now();
    frame->view()->repaint();
    return MsSince(start);
  }
  double OverviewRepaint() {
    const auto start = Clock::now();
    frame->overview()->viewport()->repaint();
    return MsSince(start);
  }

  RegFileRegistry registry{std::vector<std::string>{}};
  NullProfileStore profile;
  DlLibraryLoader loader;
  CollectingMessageSink messages;
  CVobixViewerApp app;
  std::unique_ptr<CMainFrame> frame;
};

// Each pair once a round, its two sides in an order that alternates.
double RoundRatio(int round, const std::function<double()>& side, const std::function<double()>& base,
                  std::vector<double>* sideMs, std::vector<double>* baseMs) {
  double a = 0;
  double b = 0;
  if (round % 2 == 0) {
    a = side();
    b = base();
  } else {
    b = base();
    a = side();
  }
  sideMs->push_back(a);
  baseMs->push_back(b);
  return a / b;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication qapp(argc, argv);
  const auto folder = vobix::bench::MakeTempFolder("vobix-overview-bench");
  if (!folder) return 1;
  const fs::path file = *folder / "Notes.dat";
  std::vector<writer::Bytes> bodies;
  for (unsigned seed = 0; seed < 8; ++seed) {
    bodies.push_back(writer::Body().picture(writer::TestPicture(160, 124, 8, seed)).bytes());
  }
  if (!vobix::bench::WriteNoteFile(file, bodies, kNotes)) return 1;
  const double fileMb = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
  const long beforeKb = vobix::bench::StatusKb("VmRSS");
  int rounds = 15;
  if (const char* r = std::getenv("VOBIX_OVERVIEW_ROUNDS"); r != nullptr && std::atoi(r) > 0) rounds = std::atoi(r);
  {
    Bench bench(file.string());
    std::vector<double> first, page, loaded, bareFirst, barePage, ms[10];
    for (int round = 0; round < rounds; ++round) {
      first.push_back(RoundRatio(round, [&] { return bench.OverviewFirstScreen(); },
                                 [&] { return bench.SingleFirstNote(); }, &ms[0], &ms[1]));
      page.push_back(RoundRatio(round, [&] { return bench.OverviewPageDown(); },
                                [&] { return bench.SinglePageDown(); }, &ms[2], &ms[3]));
      bareFirst.push_back(RoundRatio(round, [&] { return bench.OverviewFirstScreen(); },
                                     [&] { return bench.SingleRepaint(); }, &ms[6], &ms[7]));
      barePage.push_back(RoundRatio(round, [&] { return bench.OverviewPageDown(); },
                                    [&] { return bench.SingleRepaint(); }, &ms[8], &ms[9]));
      if (round < 5) {
        loaded.push_back(RoundRatio(round, [&] { return bench.OverviewFromLoad(); },
                                    [&] { return bench.SingleFromLoad(); }, &ms[4], &ms[5]));
      }
    }
    using vobix::bench::Median;
    {
      // A repaint of the same screen, its bitmaps converted already.
      std::vector<double> again;
      bench.ShowOverview();
      for (int i = 0; i < 15; ++i) again.push_back(bench.OverviewRepaint());
      std::printf("overview repaint of a screen already converted: %.2f ms\n", Median(again));
    }
    std::printf("first screen: overview %.2f ms / note view's note 1 %.2f ms = %.3f (median of %d rounds)\n",
                Median(ms[0]), Median(ms[1]), Median(first), rounds);
    std::printf("Page Down: overview %.2f ms / note view %.2f ms = %.3f (median of %d rounds)\n", Median(ms[2]),
                Median(ms[3]), Median(page), rounds);
    std::printf("from the load: overview first screen %.1f ms / note view's note 1 %.1f ms = %.3f (median of %zu rounds)\n",
                Median(ms[4]), Median(ms[5]), Median(loaded), loaded.size());
    std::printf("against a bare repaint of the note view: first screen %.2f ms / %.2f ms = %.3f, Page Down %.2f ms / %.2f ms = %.3f\n",
                Median(ms[6]), Median(ms[7]), Median(bareFirst), Median(ms[8]), Median(ms[9]), Median(barePage));
    // Through every note a page at a time.
    bench.ShowOverview();
    bench.app.SelectNote(0);
    while (bench.app.CurrentNoteIndex() < kNotes - 1) {
      QTest::keyClick(bench.frame->overview(), Qt::Key_PageDown);
      bench.frame->overview()->viewport()->repaint();
    }
    const double grownMb = static_cast<double>(vobix::bench::StatusKb("VmHWM") - beforeKb) / 1024.0;
    std::printf("peak memory growth after scrolling through %d notes: %.1f MB; file %.1f MB; bound %.1f MB\n", kNotes,
                grownMb, fileMb, 2 * fileMb + 64);
  }
  std::error_code ec;
  fs::remove_all(*folder, ec);
  return 0;
}
