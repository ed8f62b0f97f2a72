// The window's own ways in and out for note files: Open Recent, the note
// pane's width, Help > Keys and Mouse, and File > Export All Notes against
// vobix-export's files.

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QShortcut>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/frame_fixture.h"
#include "ui/commands.h"
#include "ui/export_all.h"
#include "ui/keys_dlg.h"
#include "ui/resource.h"
#include "ui/recent_files.h"

namespace vobix {
namespace {

namespace fs = std::filesystem;
using testing::AppWorld;
using testing::FrameWorld;
using Files = std::map<std::string, std::string>;  // name -> bytes

// Every file in a folder, by name, with its bytes.
Files ReadFolder(const fs::path& folder) {
  Files files;
  // A missing folder gives an empty map, just as an empty one does, so a test that compares two
  // folders should also check the number of files.
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

// A note file of `count` notes, each a bitmap at one of the four depths (some
// compressed), and one note of lines only.
void WriteBitmapNotes(const std::string& path, int count) {
  writer::NoteDb db;
  for (int i = 0; i < count; ++i) {
    // Gives 1, 2, 4, 8 and then 1 again.
    const int depth = 1 << (i % 4);
    writer::PayloadOptions options;
    // Notes 0, 3, 6 and so on are compressed. As 3 and 4 share no factor, any 12 notes in a row
    // pair each depth with both compressed and plain data.
    options.compressed = i % 3 == 0;
    db.record(writer::Record(100 + i).body(
        writer::Body().pen(1).picture(writer::TestPicture(160, 124, depth, static_cast<unsigned>(i)), options)));
  }
  // The note without a bitmap: exports to bitmap files count it apart, as withoutBitmap.
  db.record(writer::Record(99).body(writer::Body().line(1, 2, 3, 4)));
  // A failed ASSERT leaves only this function; the caller goes on.
  ASSERT_TRUE(AppWorld::writeDb(path, db));
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// vobix-export's exit status for these arguments; its output is dropped.
int RunExportTool(const std::vector<std::string>& args) {
  const pid_t child = ::fork();
  if (child == 0) {
    // execv takes pointers to non-const char but does not write through them, which is what makes
    // these casts acceptable.
    std::vector<char*> argv{const_cast<char*>(VOBIX_EXPORT_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // 126 marks a failed redirection and 127 a failed execv, so neither can pass for the 0 the
    // callers ask for.
    if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) {
      ::_exit(126);
    }
    ::execv(VOBIX_EXPORT_BIN, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // An end by signal gives -1, which no exit status (0 to 255) can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RecentFiles, NewestFirstOnceEachAtMostTenAndKept) {
  AppWorld world;
  const QString ini = QString::fromStdString(world.dir / "recent.conf");
  {
    // The block ends the first object's life, so the second one has to find the list through
    // recent.conf.
    RecentFiles recent(ini);
    // Twelve adds leave 12 down to 3. Adding 5 again moves it to the front without a second entry,
    // the next new path pushes out 3, and removing 12 leaves the nine paths expected below.
    for (int i = 1; i <= 12; ++i) recent.Add("/notes/" + std::to_string(i) + ".dat");
    recent.Add("/notes/5.dat");
    // Bytes that are no UTF-8 come back as they went in.
    recent.Add("/notes/caf\xe9.dat");
    recent.Remove("/notes/12.dat");
  }
  const RecentFiles again(ini);
  EXPECT_EQ(again.Paths(), (std::vector<std::string>{"/notes/caf\xe9.dat", "/notes/5.dat", "/notes/11.dat",
                                                      "/notes/10.dat", "/notes/9.dat", "/notes/8.dat",
                                                      "/notes/7.dat", "/notes/6.dat", "/notes/4.dat"}));
  // The index counts from 0 and the label from 1. A single & marks the shortcut key in a menu, so
  // one in the path is doubled to show as itself; the tenth item takes 0 as its key.
  EXPECT_EQ(RecentFiles::ItemText(0, "/a&b/x.dat"), QStringLiteral("&1 /a&&b/x.dat"));
  EXPECT_EQ(RecentFiles::ItemText(9, "/x.dat"), QStringLiteral("1&0 /x.dat"));
}

TEST(RecentFiles, OpenRecentShowsTheFileAndAVanishedOneIsSaidAndDropped) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(4)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CMainFrame& frame = *w.frame;
  // Whatever the list holds at the start is removed, so that the exact comparisons below see only
  // files opened here.
  RecentFiles& recent = frame.recentFiles();
  while (!recent.Paths().empty()) recent.Remove(recent.Paths().front());
  const std::string a = w.world.dir / "a.dat";
  const std::string b = w.world.dir / "b.dat";
  const std::string text = w.world.dir / "notes.txt";
  AppWorld::writeNotes(a, {1, 2});
  AppWorld::writeNotes(b, {3, 4, 5});
  std::ofstream(text) << "no notes here\n";
  frame.OpenNoteFile(a);
  frame.OpenNoteFile(b);
  frame.OpenNoteFile(text);  // no notes: not listed
  EXPECT_EQ(recent.Paths(), (std::vector<std::string>{b, a}));
  ASSERT_NE(frame.recentMenu(), nullptr);
  EXPECT_EQ(frame.recentMenu()->actions().size(), 2);

  // Cleared so that the comparison after the failed opening sees only messages from here on.
  w.world.messages.clear();
  // The list is b, a, so index 1 is a; opening it moves it to the front, which makes b index 1 for
  // the next call.
  frame.OnFileOpenRecent(1);
  EXPECT_EQ(w.world.app.GetCurrentFile(), a);
  EXPECT_EQ(w.world.app.NoteCount(), 2);
  EXPECT_EQ(recent.Paths(), (std::vector<std::string>{a, b}));

  // The file goes while its entry stays in the list, so the opening itself has to discover the
  // loss.
  fs::remove(b);
  frame.OnFileOpenRecent(1);
  EXPECT_EQ(w.world.messages.messages(),
            std::vector<std::string>{"Cannot Open Vobix Image File \"" + b + "\"\nNo such file or directory"});
  EXPECT_EQ(w.world.app.GetCurrentFile(), a) << "the notes on show stay";
  EXPECT_EQ(recent.Paths(), std::vector<std::string>{a});
  EXPECT_EQ(frame.recentMenu()->actions().size(), 1);
}

TEST(NotePane, ShowsItsWholeTextAtTheNarrowestWindows) {
  FrameWorld w;
  // 5000 notes bring the text to its longest form, " Note 5000 Of 5000 ".
  w.Start({{"Zoe", FrameWorld::Ids(5000)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  CMainFrame& frame = *w.frame;
  QLabel* pane = frame.notePane();
  for (const int width : {341, 300, 240}) {
    SCOPED_TRACE(width);
    frame.resize(width, 345);
    for (const int index : {0, 999, 4999}) {
      w.world.app.SelectNote(index);
      // The pane takes its text from this update, and the events processed next let the layout
      // settle before widths are read.
      frame.UpdateCommandStates();
      QApplication::processEvents();
      const QString text = pane->text();
      EXPECT_EQ(text, QStringLiteral(" Note %1 Of 5000 ").arg(index + 1));
      // The room inside the pane must be at least the text's advance width, or the end of the text
      // would be cut off.
      EXPECT_GE(pane->contentsRect().width(), pane->fontMetrics().horizontalAdvance(text));
      EXPECT_LE(pane->geometry().right(), frame.statusBar()->width());
      EXPECT_TRUE(pane->isVisible());
    }
  }
}

TEST(KeysAndMouse, TheListIsTheKeysThatWork) {
  FrameWorld w;
  w.Start({{"Zoe", FrameWorld::Ids(3)}}, "Zoe");
  ASSERT_TRUE(w.ok);
  // Every key the window answers, by the command it reaches.
  std::map<std::string, std::set<QKeySequence>> working;
  // Three sets of keys are gathered and must agree: those of the command table, those of the
  // QShortcut objects under the window, and those the dialog lists.
  for (const CommandRow& row : CommandTable()) {
    for (const auto& keys : {row.keys, row.enabledKeys}) {
      // QKeySequence compares keys and not spellings, so table text and dialog text can be held
      // against each other.
      for (const char* key : keys) working[row.menuText].insert(QKeySequence(QString::fromLatin1(key)));
    }
  }
  std::set<QKeySequence> bound;
  for (const QShortcut* shortcut : w.frame->findChildren<QShortcut*>()) bound.insert(shortcut->key());
  CKeysDlg dialog(w.frame.get());
  QTreeWidget* list = dialog.list();
  std::set<QKeySequence> listed;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    // Column 1 joins a command's keys with ", ". Skipping empty parts keeps a row without keys
    // from adding an empty sequence to the set.
    for (const QString& key : list->topLevelItem(i)->text(1).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
      listed.insert(QKeySequence(key));
    }
  }
  EXPECT_EQ(listed, bound);
  std::set<QKeySequence> all;
  for (const auto& [command, keys] : working) all.insert(keys.begin(), keys.end());
  EXPECT_EQ(listed, all);
  const std::vector<KeysLine> lines = KeysAndMouseLines();
  ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(lines.size()));
  EXPECT_EQ(lines.front().command, "Open...");
  EXPECT_EQ(lines.front().keys, "Ctrl+O");
  std::set<std::string> mouse;
  for (const KeysLine& line : lines) {
    if (!line.mouse.empty()) mouse.insert(line.command + ": " + line.mouse);
  }
  // The set holds every line that has a mouse action, so a new one in the list must be added here
  // too.
  EXPECT_EQ(mouse, (std::set<std::string>{"Open...: Drop a note file on the window", "Prev: Roll the wheel up",
                                          "Next: Roll the wheel down"}));
}

// Exports from a real main window over one note file of 24 bitmap notes and one note of lines
// only. The counts in the tests (24 files, 25 notes) rest on that file. The application is given
// the notes before the frame is made, and OpenFrame can replace the frame within a test.
class ExportAll : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBitmapNotes(notes, 24);
    w.world.writeUsers({});
    w.world.app.InitInstanceBeforeWindow(notes);
    OpenFrame();
  }
  // The environment belongs to the whole process: a PAPERSIZE left set would reach the windows and
  // the vobix-export runs of later tests.
  void TearDown() override { unsetenv("PAPERSIZE"); }

  // The main frame, made anew (it reads the user's paper when made).
  void OpenFrame() {
    // The assignment below destroys the old frame, so the application lets go of it first and
    // never holds a pointer to a dead window.
    w.world.app.SetMainWindow(nullptr);
    w.frame = std::make_unique<CMainFrame>(w.world.app);
    w.world.app.SetMainWindow(w.frame.get());
    w.frame->LoadFrame();
    w.frame->show();
  }

  [[nodiscard]] fs::path dir() const { return w.world.dir.path(); }

  // Must stay declared before notes, whose initializer reads the folder from it.
  FrameWorld w;
  std::string notes = w.world.dir / "copy.dat";
};

TEST_F(ExportAll, WritesExactlyTheFilesOfVobixExport) {
  struct Case {
    ExportFormat format;
    int scale;
    // Has to name the same format as the enum beside it, since the tool is given only this text.
    const char* formatArg;
  } const cases[] = {{ExportFormat::kBmp, 1, "bmp"}, {ExportFormat::kPng, 1, "png"}, {ExportFormat::kPng, 3, "png"},
                     {ExportFormat::kBmp, 2, "bmp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formatArg) + " x" + std::to_string(c.scale));
    const fs::path mine = dir() / ("window-" + std::string(c.formatArg) + std::to_string(c.scale));
    const fs::path theirs = dir() / ("tool-" + std::string(c.formatArg) + std::to_string(c.scale));
    // Neither "made" nor "here" exists yet, so the export has to create both levels; the tool gets
    // the same task below.
    const ExportAllOutcome outcome =
        w.frame->ExportAllNotes(ExportAllChoice{(mine / "made/here").string(), c.format, c.scale});
    EXPECT_EQ(outcome.tally.written, 24u);
    EXPECT_EQ(outcome.tally.withoutBitmap, 1u);
    EXPECT_TRUE(outcome.firstFailure.empty()) << outcome.firstFailure;
    ASSERT_EQ(RunExportTool({"--format", c.formatArg, "--scale", std::to_string(c.scale), notes,
                             (theirs / "made/here").string()}),
              0);
    const Files written = ReadFolder(mine / "made/here");
    // Without this count, two empty folders would pass as equal in the next check.
    EXPECT_EQ(written.size(), 24u);
    EXPECT_TRUE(written == ReadFolder(theirs / "made/here"));
  }
  // Built by hand to pin the wording, with "1 note" in the singular.
  EXPECT_EQ(ExportAllSummary(ExportAllOutcome{ExportTally{.written = 24, .withoutBitmap = 1}, false, {}}),
            "Export finished: 24 files written, 0 failed, 1 note without a bitmap");
}

TEST_F(ExportAll, CancelStopsBetweenTwoFilesAndLeavesOnlyWholeFiles) {
  const fs::path folder = dir() / "cancelled";
  const ExportAllOutcome outcome =
      w.frame->ExportAllNotes(ExportAllChoice{folder.string(), ExportFormat::kPng, 2}, [](ExportAllRun& run) {
        // The hook gets the number of files written so far. Cancelling at 5 means the sixth file
        // must not appear.
        run.afterFile = [&run](std::size_t written) {
          // The window is busy: its commands wait; the progress dialog cancels.
          if (written == 5 && run.progressDialog() != nullptr) run.progressDialog()->cancel();
        };
      });
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.tally.written, 5u);
  EXPECT_EQ(ExportAllSummary(outcome), "Export cancelled: 5 files written, 0 failed");
  // A complete export at the same format and scale is the measure: each of the five files must
  // match its namesake there byte for byte.
  ASSERT_EQ(RunExportTool({"--format", "png", "--scale", "2", notes, (dir() / "whole").string()}), 0);
  const Files whole = ReadFolder(dir() / "whole");
  const Files written = ReadFolder(folder);
  EXPECT_EQ(written.size(), 5u) << "no temporary file is left";
  for (const auto& [name, bytes] : written) {
    // Checked first because at() throws on a missing name.
    ASSERT_EQ(whole.count(name), 1u) << name;
    EXPECT_TRUE(whole.at(name) == bytes) << name;
  }
  EXPECT_FALSE(w.frame->IsExporting());
}

TEST_F(ExportAll, TheClosingMessageGivesTheFirstFailureAndItsReason) {
  const fs::path folder = dir() / "some fail";
  // A folder standing where a bitmap should go makes that one file fail. Two of them leave 24 - 2
  // = 22 files written.
  fs::create_directories(folder / "Vobix!_3.bmp");
  fs::create_directories(folder / "Vobix!_7.bmp");
  const ExportAllOutcome outcome = w.frame->ExportAllNotes(ExportAllChoice{folder.string(), ExportFormat::kBmp, 1});
  EXPECT_EQ(outcome.tally.written, 22u);
  EXPECT_EQ(outcome.tally.failed, 2u);
  // Both failures are counted, but only the first, number 3, is named with its reason.
  EXPECT_EQ(ExportAllSummary(outcome), "Export finished: 22 files written, 2 failed, 1 note without a bitmap\n" +
                                           (folder / "Vobix!_3.bmp").string() + ": Is a directory");
  // A folder that cannot be made: nothing written, the folder counted as a
  // failure and named, and why.
  std::ofstream(dir() / "a file").flush();
  // A path through a regular file cannot be created as a folder, which gives "Not a directory".
  const std::string blocked = (dir() / "a file/sub").string();
  const ExportAllOutcome none = w.frame->ExportAllNotes(ExportAllChoice{blocked, ExportFormat::kPng, 1});
  EXPECT_TRUE(none.tally.folderFailed);
  EXPECT_EQ(ExportAllSummary(none),
            "Export failed: 0 files written, 1 failed\nFolder \"" + blocked + "\": Not a directory");
}

TEST_F(ExportAll, ThePdfIsVobixExportsByteForByteOnEitherPaper) {
  struct Case {
    PaperSize paper;
    const char* page;
  } const cases[] = {{PaperSize::kA4, "a4"}, {PaperSize::kLetter, "letter"}};
  // Equal documents fall together in a set, so a size of 2 at the end proves that the paper
  // changes the bytes.
  std::set<std::string> documents;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const fs::path mine = dir() / ("window-" + std::string(c.page)) / "made" / "all.pdf";
    const fs::path theirs = dir() / ("tool-" + std::string(c.page) + ".pdf");
    // Scale 5 is given here and none to the tool, so equal bytes also show that the scale has no
    // effect on a PDF.
    const ExportAllOutcome outcome = w.frame->ExportAllNotes(
        ExportAllChoice{.scale = 5, .pdf = true, .pdfFile = mine.string(), .paper = c.paper});
    EXPECT_EQ(ExportAllSummary(outcome), "Export finished: 1 file written, 0 failed");
    ASSERT_EQ(RunExportTool({"--format", "pdf", "--page", c.page, notes, theirs.string()}), 0);
    const std::string bytes = ReadBytes(mine);
    EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
    EXPECT_TRUE(bytes == ReadBytes(theirs));
    // The folder was made for this export, so the PDF must be the only thing in it.
    EXPECT_EQ(ReadFolder(mine.parent_path()).size(), 1u) << "no temporary file is left";
    documents.insert(bytes);
  }
  EXPECT_EQ(documents.size(), 2u);
}

TEST_F(ExportAll, ACancelledOrFailedPdfLeavesNoFile) {
  const fs::path folder = dir() / "pdfs";
  fs::create_directory(folder);
  std::ofstream(folder / "old.pdf") << "the old bytes";
  // Builds the setup callback for one page number. The number is copied into both lambdas because
  // the hook runs after the outer ones have returned; run is held by reference and must outlive
  // the hook.
  const auto cancelAtPage = [](std::size_t page) {
    return [page](ExportAllRun& run) {
      run.afterPage = [&run, page](std::size_t made) {
        if (made == page && run.progressDialog() != nullptr) run.progressDialog()->cancel();
      };
    };
  };
  struct Case {
    const char* what;
    fs::path file;
    // The page after which to cancel. 25 is the number of notes in the file, so the last case
    // cancels once the pages are made, and even then the old file must stay.
    std::size_t cancelAt;
  } const cases[] = {{"over a file", folder / "old.pdf", 5},
                     {"into a new folder", dir() / "fresh" / "sub" / "new.pdf", 1},
                     {"after the last page", folder / "old.pdf", 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ExportAllOutcome outcome = w.frame->ExportAllNotes(
        ExportAllChoice{.pdf = true, .pdfFile = c.file.string()}, cancelAtPage(c.cancelAt));
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(ExportAllSummary(outcome), "Export cancelled: 0 files written, 0 failed");
    EXPECT_FALSE(w.frame->IsExporting());
  }
  // Two of the three cases aimed at this file, so its bytes show that a cancelled export does not
  // touch its target.
  EXPECT_EQ(ReadBytes(folder / "old.pdf"), "the old bytes");
  EXPECT_EQ(ReadFolder(folder).size(), 1u) << "no temporary file is left";
  EXPECT_FALSE(fs::exists(dir() / "fresh")) << "the folders made for it are taken away again";

  // A folder where the PDF should go: nothing written, and why.
  const ExportAllOutcome failed = w.frame->ExportAllNotes(ExportAllChoice{.pdf = true, .pdfFile = folder.string()});
  EXPECT_EQ(ExportAllSummary(failed), "Export failed: 0 files written, 1 failed\n" + folder.string() + ": Is a directory");
  EXPECT_EQ(ReadFolder(folder).size(), 1u);
}

TEST(ExportAllPdfName, IsTheNoteFilesNameWithPdfForItsLastExtension) {
  EXPECT_EQ(SuggestedPdfName("/home/ann/Palm/VobixNotes.dat"), "VobixNotes.pdf");
  // Only the last extension gives way, so "my.notes" survives.
  EXPECT_EQ(SuggestedPdfName("my.notes.pdb"), "my.notes.pdf");
  EXPECT_EQ(SuggestedPdfName("/a/notes"), "notes.pdf");
  // A leading dot does not start an extension, so the whole name is kept and .pdf added.
  EXPECT_EQ(SuggestedPdfName("/a/.hidden"), ".hidden.pdf");
  // With no name to go by, "notes" is used.
  EXPECT_EQ(SuggestedPdfName(""), "notes.pdf");
}

// Drives the modal windows File > Export All Notes opens, one step at a time:
// each step gets the active modal window and says whether it is done with
// it. Actions that open a window of their own are queued, so that the step
// returns first.
class ModalScript {
 public:
  using Step = std::function<bool(QWidget*)>;
  // Build the script before the call that opens the first window: that call does not return until
  // its windows close, and the timers started here run inside its event loop.
  explicit ModalScript(std::vector<Step> steps) : m_steps(std::move(steps)) {
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // The index moves on only after a step has returned true; false means the same step is asked
      // again about 10 ms later. A step that opened a modal window itself would be entered again
      // from the inner event loop, hence Later.
      if (m_next < m_steps.size() && modal != nullptr && m_steps[m_next](modal)) ++m_next;
    });
    // If a step never finds its window, every modal window is dismissed after 60 seconds. The
    // blocked call can then return, and StepsDone tells how far the script came.
    QObject::connect(&m_watchdog, &QTimer::timeout, [] {
      while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
        QApplication::processEvents();
      }
    });
    m_poll.start(10);
    m_watchdog.setSingleShot(true);
    m_watchdog.start(60000);
  }
  [[nodiscard]] std::size_t StepsDone() const { return m_next; }

  // A delay of 0 runs the action on the next pass of the event loop, after the step has returned.
  // With target as the context, the action is dropped if that widget is destroyed first.
  static void Later(QWidget* target, std::function<void()> action) { QTimer::singleShot(0, target, std::move(action)); }

 private:
  std::vector<Step> m_steps;
  // The step waiting for its window, and so also the number of steps done.
  std::size_t m_next = 0;
  QTimer m_poll;
  QTimer m_watchdog;
};

TEST_F(ExportAll, TheDialogOffersAPdfOnTheUsersPaperNamedAfterTheNoteFile) {
  // The user's paper is read when the window is made, as vobix-export reads it.
  setenv("PAPERSIZE", "letter", 1);
  // SetUp made its frame before PAPERSIZE was set, so a new one is needed to pick up Letter.
  OpenFrame();
  const fs::path typed = dir() / "typed";
  const fs::path pdf = dir() / "typed.pdf";
  // The file is there beforehand so that the export has to ask about replacing it.
  std::ofstream(pdf) << "the old bytes";
  std::vector<std::string> asked;
  std::string closing;
  const auto dialogOf = [](QWidget* modal) { return qobject_cast<CExportAllDlg*>(modal); };
  // Makes a step that waits for a message box, records its text and queues a click on the given
  // button. While another window is on top it returns false and is tried again.
  const auto answer = [&asked](QMessageBox::StandardButton button) {
    return [&asked, button](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box == nullptr) return false;
      asked.push_back(box->text().toStdString());
      ModalScript::Later(box, [box, button] { box->button(button)->click(); });
      return true;
    };
  };
  const auto clickExport = [&](QWidget* modal) {
    CExportAllDlg* dialog = dialogOf(modal);
    if (dialog != nullptr) ModalScript::Later(dialog, [dialog] { dialog->okButton()->click(); });
    return dialog != nullptr;
  };
  // Five steps: fill in the dialog and export, refuse to replace the file, export again, agree,
  // and read the closing message.
  ModalScript script({
      [&](QWidget* modal) {
        CExportAllDlg* dialog = dialogOf(modal);
        if (dialog == nullptr) return false;
        dialog->folderEdit()->setText(QString::fromStdString((dir() / "bitmaps").string()));
        dialog->formatCombo()->setCurrentIndex(2);
        EXPECT_EQ(dialog->formatCombo()->currentText(), QStringLiteral("PDF"));
        // Before anything is typed, the PDF's name comes from the open note file, copy.dat, placed
        // in the home folder.
        EXPECT_EQ(dialog->folderEdit()->text(), QDir::home().filePath(QStringLiteral("copy.pdf")));
        EXPECT_FALSE(dialog->scaleSpin()->isEnabled());
        EXPECT_TRUE(dialog->paperCombo()->isEnabled());
        EXPECT_EQ(dialog->paperCombo()->currentText(), QStringLiteral("Letter"));
        // Each kind keeps what was typed for it.
        dialog->folderEdit()->setText(QString::fromStdString(typed.string()));
        // Going to a bitmap format and back shows that the folder and the PDF name are remembered
        // apart, and that scale and paper swap which of them is enabled.
        dialog->formatCombo()->setCurrentIndex(1);
        EXPECT_EQ(dialog->folderEdit()->text().toStdString(), (dir() / "bitmaps").string());
        EXPECT_TRUE(dialog->scaleSpin()->isEnabled());
        EXPECT_FALSE(dialog->paperCombo()->isEnabled());
        dialog->formatCombo()->setCurrentIndex(2);
        // The field still reads "typed"; the extension is added in the choice, which makes it the
        // existing typed.pdf.
        EXPECT_EQ(dialog->Choice().pdfFile, pdf.string()) << "a name without an extension takes .pdf";
        return clickExport(modal);
      },
      answer(QMessageBox::No),  // the file there stays, and so does the dialog
      clickExport,
      answer(QMessageBox::Yes),
      [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) return false;
        // The text is taken now, since accepting the box closes it.
        closing = box->text().toStdString();
        ModalScript::Later(box, [box] { box->accept(); });
        return true;
      },
  });
  // Returns only when the last window has closed, so the results below are complete.
  w.frame->OnCommand(ID_FILE_EXPORT_ALL);
  EXPECT_EQ(script.StepsDone(), 5u);
  const std::string question = pdf.string() + " already exists.\nDo you want to replace it?";
  // The same question twice: after No the dialog was still open, and exporting again asked anew.
  EXPECT_EQ(asked, (std::vector<std::string>{question, question}));
  EXPECT_EQ(closing, "Export finished: 1 file written, 0 failed");
  // vobix-export on the same paper, the user's, makes the same bytes.
  ASSERT_EQ(RunExportTool({"--format", "pdf", notes, (dir() / "tool.pdf").string()}), 0);
  EXPECT_TRUE(ReadBytes(pdf) == ReadBytes(dir() / "tool.pdf"));
  // Letter is 8.5 by 11 inches; at 72 points to the inch that is 612 by 792.
  EXPECT_EQ(ReadBytes(pdf).find("/MediaBox [ 0 0 612 792 ]") != std::string::npos, true);
}

TEST_F(ExportAll, TheProgressDialogShowsOnceTheJobHasRunAWhile) {
  bool shownEarly = false;
  bool shownLate = false;
  const ExportAllOutcome outcome = w.frame->ExportAllNotes(
      ExportAllChoice{(dir() / "slow").string(), ExportFormat::kPng, 1}, [&](ExportAllRun& run) {
        // The dialog may appear only after 200 ms, which the waits in the hook are sure to exceed:
        // files 1 to 19 wait 20 ms each, 380 ms in all.
        run.SetShowAfterMs(200);
        run.afterFile = [&](std::size_t written) {
          QProgressDialog* progress = run.progressDialog();
          // Read before the first wait.
          if (written == 1) shownEarly = progress->isVisible();
          // Slow files: the dialog comes up while the job still runs.
          if (written < 20) QTest::qWait(20);
          // Four files are still to come here, so the dialog is seen during the job and not after
          // it.
          if (written == 20) shownLate = progress->isVisible();
        };
      });
  EXPECT_EQ(outcome.tally.written, 24u);
  EXPECT_FALSE(shownEarly);
  EXPECT_TRUE(shownLate);
}

}  // namespace
}  // namespace vobix
