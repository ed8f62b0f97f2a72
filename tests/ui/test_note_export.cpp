// Save As and Copy: the command logic through stand-ins for the dialog and the
// clipboard, and the application's clipboard in this process.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QFileInfo>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/palettes.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_database.h"
#include "platform/message_sink.h"
#include "test_note_export_fixtures.h"
#include "ui/note_export.h"

namespace vobix {
namespace {

using testing_ui::kNoteDepth1;
using testing_ui::kNoteDepth8;
using testing_ui::kNoteEmpty;
using testing_ui::kNoteNoBitmap;
using testing_ui::kNoteTwoBitmaps;
using testing_ui::MakeExportDatabase;
using testing_ui::NoteAt;

namespace fs = std::filesystem;

// Exercises saving and copying a note's first bitmap, from the command functions down to the real
// Qt dialog and clipboard. The command tests pick a note by index from a prepared database, run
// the command against a fake dialog or clipboard, and compare the output with BmpFileBytes() of
// the same bitmap; messages are collected instead of shown. Files go to a scratch folder that is
// removed afterwards. The Qt dialog is driven by timers queued before its event loop starts. The
// Qt clipboard is shared by the whole process, so each test using it puts its own content there
// first.
std::vector<std::uint8_t> ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // These iterators read raw characters without skipping white space. A file that cannot be opened
  // gives an empty vector, not an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts four bytes together, lowest first: 36 04 00 00 in hex gives 0x436, which is 1078. Nothing
// checks the range, so the caller must make sure that at + 3 lies inside the vector. The top byte
// is widened to unsigned before its shift because a value of 128 or more would reach the sign bit
// of an int.
std::uint32_t U32LE(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// Stands in for the user: it returns the prepared answer at once, and an empty answer means the
// dialog was cancelled. Each call adds one entry to the suggested names, so an empty list proves
// that no dialog was opened.
class FakeSaveDialog final : public SaveFileDialog {
 public:
  std::optional<std::string> answer;
  std::vector<std::string> suggested;

  std::optional<std::string> AskSavePath(const std::string& defaultName) override {
    suggested.push_back(defaultName);
    return answer;
  }
};

// Owns a fresh folder under the system's temporary directory and deletes it with its contents at
// the end of its life. Anything that locks a folder inside must unlock it before then, or the
// removal cannot finish.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "vobix-export-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, which is why it gets the string's writable
    // buffer.
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, as befits a
    // destructor.
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The test framework builds a new fixture for each test, so the database, the suggestions, the
// messages and the folder start afresh. Within one test they are shared, and loops over cases have
// to clear the messages themselves.
class SaveAsTest : public ::testing::Test {
 protected:
  std::unique_ptr<CVobixDatabase> database = MakeExportDatabase();
  FakeSaveDialog dialog;
  CollectingMessageSink messages;
  ScratchDir dir;

  // The note must have a bitmap, since the pointer is followed unchecked. The reference points
  // into the fixture's database and lives as long as it does.
  const CVobixBitmap& FirstBitmapOf(int note) {
    return *database->m_notes[static_cast<std::size_t>(note)]->FirstBitmap();
  }
};

TEST_F(SaveAsTest, SuggestsTheNotePositionInTheName) {
  dialog.answer = std::nullopt;  // cancelled: nothing else happens
  SaveCurrentNoteBitmap(NoteAt(*database, kNoteDepth8), kNoteDepth8, dialog, messages);
  SaveCurrentNoteBitmap(NoteAt(*database, kNoteDepth1), kNoteDepth1, dialog, messages);
  EXPECT_EQ(dialog.suggested, (std::vector<std::string>{"Vobix!_1.bmp", "Vobix!_5.bmp"}));
  EXPECT_TRUE(messages.messages().empty());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(SaveAsTest, NothingToSaveOpensNoDialogAndSaysNothing) {
  // Two notes without a bitmap come first, then indexes meant to have no note behind them, below
  // and above the range.
  const int indexes[] = {kNoteNoBitmap, kNoteEmpty, -1, 5, 1000};
  for (int index : indexes) {
    SCOPED_TRACE(index);
    SaveCurrentNoteBitmap(NoteAt(*database, index), index, dialog, messages);
  }
  // In a database that was never filled, even index 0 has no note.
  CVobixDatabase empty;
  SaveCurrentNoteBitmap(NoteAt(empty, 0), 0, dialog, messages);
  EXPECT_TRUE(dialog.suggested.empty());
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(SaveAsTest, ExtensionDecidesWhetherTheFileIsWritten) {
  // The extension is compared without regard to case, but the file keeps the name as typed. A name
  // without a dot gets .bmp, so plain becomes plain.bmp, while "note." has an extension that is
  // merely empty and is refused. In note.bmp.txt the last part decides.
  struct Case {
    const char* typed;
    const char* written;  // null: refused
  } const cases[] = {
      {"note.bmp", "note.bmp"},   {"NOTE.BMP", "NOTE.BMP"},     {"note.Bmp", "note.Bmp"},
      {"plain", "plain.bmp"},     {"note.jpg", nullptr},        {"note.bmpx", nullptr},
      {"note.bmp.txt", nullptr},  {"note.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    messages.clear();
    dialog.answer = (dir.path() / c.typed).string();
    SaveCurrentNoteBitmap(NoteAt(*database, kNoteDepth8), kNoteDepth8, dialog, messages);
    if (c.written != nullptr) {
      EXPECT_TRUE(messages.messages().empty());
      EXPECT_EQ(ReadFileBytes(dir.path() / c.written), FirstBitmapOf(kNoteDepth8).BmpFileBytes());
    } else {
      EXPECT_EQ(messages.messages(),
                std::vector<std::string>{"File not saved, bad file extension"});
      // A refusal must come before the file is created, not after an empty one is left behind.
      EXPECT_FALSE(fs::exists(dir.path() / c.typed));
    }
  }
  // A dot in a folder's name is not an extension.
  fs::create_directory(dir.path() / "my.notes");
  messages.clear();
  // The dot belongs to the folder, and the last part of the path has none, so .bmp is still added.
  dialog.answer = (dir.path() / "my.notes" / "plain").string();
  SaveCurrentNoteBitmap(NoteAt(*database, kNoteDepth8), kNoteDepth8, dialog, messages);
  EXPECT_TRUE(messages.messages().empty());
  EXPECT_TRUE(fs::exists(dir.path() / "my.notes" / "plain.bmp"));
}

TEST_F(SaveAsTest, AFileThatCannotBeMadeSaysWhereAndWhy) {
  // The message's own text stays; the path and the system's reason follow on
  // a line of their own. (A missing folder and a file in place of a folder
  // fail for root as well.)
  std::ofstream(dir.path() / "a file").flush();
  // The .png ending gets this name past the extension check, so the failure comes from opening a
  // folder as a file.
  fs::create_directory(dir.path() / "a folder.png");
  struct Case {
    fs::path typed;
    const char* message;
    const char* reason;
  } const cases[] = {
      {dir.path() / "gone" / "note.png", "Failed to create file for png write", "No such file or directory"},
      {dir.path() / "gone" / "note.bmp", "Failed to create file for bmp write", "No such file or directory"},
      {dir.path() / "a file" / "note.png", "Failed to create file for png write", "Not a directory"},
      {dir.path() / "a file" / "note.bmp", "Failed to create file for bmp write", "Not a directory"},
      {dir.path() / "a folder.png", "Failed to create file for png write", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    messages.clear();
    dialog.answer = c.typed.string();
    SaveCurrentNoteBitmap(NoteAt(*database, kNoteDepth8), kNoteDepth8, dialog, messages);
    // The whole message is compared: the fixed text, a line break, the path in quotes, a colon and
    // the system's wording for the error.
    EXPECT_EQ(messages.messages(),
              std::vector<std::string>{std::string(c.message) + "\n\"" + c.typed.string() + "\": " + c.reason});
  }
}

TEST_F(SaveAsTest, ReplacesALongerFileWithExactlyBfSizeBytes) {
  // The offset is 14 bytes of file header, 40 of info header and 4 per colour: 54 + 256 * 4 = 1078
  // and 54 + 2 * 4 = 62. The 124 rows follow: 1078 + 124 * 160 = 20918 and 62 + 124 * 20 = 2542.
  struct Case {
    int note;
    std::uint32_t offBits;
    std::uint32_t size;
  } const cases[] = {
      {kNoteDepth8, 1078, 20918},  // 256 colours, rows of 160 bytes
      {kNoteDepth1, 62, 2542},     // 2 colours, rows of 20 bytes
  };
  const fs::path target = dir.path() / "replaced.bmp";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    // The old file is longer than either result, so a save that overwrote it without cutting it
    // off would leave a tail of x and fail the size check.
    std::ofstream(target, std::ios::binary) << std::string(50000, 'x');
    dialog.answer = target.string();
    SaveCurrentNoteBitmap(NoteAt(*database, c.note), c.note, dialog, messages);
    EXPECT_TRUE(messages.messages().empty());
    const std::vector<std::uint8_t> file = ReadFileBytes(target);
    // Guards the reads below: the one at offset 10 takes bytes 10 to 13, so 14 bytes are the least
    // that will do.
    ASSERT_GE(file.size(), 14u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(U32LE(file, 2), c.size);
    EXPECT_EQ(U32LE(file, 10), c.offBits);
    EXPECT_EQ(file.size(), c.size);
    EXPECT_EQ(file, FirstBitmapOf(c.note).BmpFileBytes());
  }
}

TEST_F(SaveAsTest, OnlyTheFirstOfTwoBitmapsIsSaved) {
  dialog.answer = (dir.path() / "first.bmp").string();
  SaveCurrentNoteBitmap(NoteAt(*database, kNoteTwoBitmaps), kNoteTwoBitmaps, dialog, messages);
  const std::vector<std::uint8_t> file = ReadFileBytes(dir.path() / "first.bmp");
  EXPECT_EQ(file, FirstBitmapOf(kNoteTwoBitmaps).BmpFileBytes());
  // The width lies at byte 18: 14 bytes of file header, then 4 into the info header. The two
  // pictures of this note are told apart by it.
  ASSERT_GE(file.size(), 26u);
  EXPECT_EQ(U32LE(file, 18), 40u);  // biWidth of the 40 x 30 picture
}

// Makes a folder unwritable even for root (the immutable flag) when plain
// permissions do not stop the caller. False when neither can be had here.
bool MakeFolderUnwritable(const fs::path& folder, bool* immutable) {
  *immutable = false;
  // The owner keeps read and execute, so the folder can still be opened and searched and the file
  // in it reached.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // access() reports what the caller may really do. Root usually passes in spite of the missing
  // write bit, and then the flag below is needed.
  if (::access(folder.c_str(), W_OK) != 0) {
    return true;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    return false;
  }
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // Added to the flags just read so that the others survive. An immutable folder accepts no new,
    // removed or renamed entries, yet the contents of a file already in it can still be written,
    // which is the situation the test needs.
    flags |= FS_IMMUTABLE_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  *immutable = done;
  // The permissions stay reduced even when this is false, so the caller has to call
  // MakeFolderWritable in either case.
  return done;
}

// Undoes MakeFolderUnwritable, given the flag value that call reported. The immutable flag must be
// cleared first, because the permissions of an immutable folder cannot be changed and
// fs::permissions would throw.
void MakeFolderWritable(const fs::path& folder, bool immutable) {
  if (immutable) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
      int flags = 0;
      if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      ::close(fd);
    }
  }
  fs::permissions(folder, fs::perms::owner_all);
}

// A writable file in a folder that takes no new names is rewritten in place,
// as a careful editor saves it.
TEST_F(SaveAsTest, UnwritableFolderGetsTheFileWrittenInPlace) {
  const fs::path folder = dir.path() / "locked";
  fs::create_directory(folder);
  const fs::path target = folder / "old.bmp";
  // Written before the folder is locked, as no new name can be added to it afterwards.
  std::ofstream(target, std::ios::binary) << "old contents";
  bool immutable = false;
  if (!MakeFolderUnwritable(folder, &immutable)) {
    // GTEST_SKIP returns from the test, so the folder is restored first; otherwise the scratch
    // folder could not be removed.
    MakeFolderWritable(folder, immutable);
    GTEST_SKIP() << "no way to make a folder unwritable here";
  }
  dialog.answer = target.string();
  SaveCurrentNoteBitmap(NoteAt(*database, kNoteDepth8), kNoteDepth8, dialog, messages);
  // Restored before the checks, so that a failing one cannot leave a locked folder behind.
  MakeFolderWritable(folder, immutable);
  EXPECT_TRUE(messages.messages().empty());
  EXPECT_TRUE(ReadFileBytes(target) == FirstBitmapOf(kNoteDepth8).BmpFileBytes());
  // A single entry means that no temporary file was left beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The real dialog, driven from timers inside its own event loop; a watchdog
// closes whatever is still open should a step not come.
TEST(QtSaveFileDialogTest, SuggestsTheNameAddsBmpAsksBeforeReplacingAndWantsAFolder) {
  ScratchDir dir;
  const QString folder = QString::fromStdString(dir.path().string());
  std::ofstream(dir.path() / "exists.bmp") << "old";
  // The lambdas below hold this by reference. AskSavePath does not return until the dialog is
  // done, so the vector outlives their use of it.
  std::vector<std::string> seen;

  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    // A message box may be open on top of the file dialog, so windows are closed one at a time
    // from the top. Handling events in between lets each nested loop unwind before the next window
    // is looked up.
    while (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* box = qobject_cast<QDialog*>(modal)) box->reject();
      else modal->close();
      QApplication::processEvents();
    }
  });
  watchdog.start(20000);

  // Answers the next message box with `button` and records its text.
  const auto answerBox = [&seen](QMessageBox::StandardButton button) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      seen.emplace_back("no box");
      return;
    }
    seen.push_back("box: " + box->text().toStdString());
    // button() returns null when the box lacks that button. The box is then rejected, since its
    // event loop has to end before the driver can go on.
    box->button(button) != nullptr ? box->button(button)->click() : box->reject();
  };

  // Queued before AskSavePath is called and run once the dialog's own event loop is turning, when
  // the dialog is the active modal window.
  QTimer::singleShot(0, [&] {
    auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (fileDialog == nullptr) {
      seen.emplace_back("no dialog");
      return;
    }
    // selectedFiles gives full paths, so the folder is stripped to leave just the suggested name.
    seen.push_back("suggested: " + QFileInfo(fileDialog->selectedFiles().value(0)).fileName().toStdString());
    seen.push_back("filter: " + fileDialog->nameFilters().join(QStringLiteral(";")).toStdString());
    // A folder that does not exist is refused with a box.
    fileDialog->selectFile(folder + QStringLiteral("/missing/note.bmp"));
    // The answer is queued before accept() because accept() blocks inside the message box. The
    // timer fires in the box's own loop, and accept() returns after the box is closed.
    QTimer::singleShot(0, [&] { answerBox(QMessageBox::Ok); });
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(fileDialog)->accept();
    // An existing file: the question comes, No keeps the dialog open.
    fileDialog->selectFile(folder + QStringLiteral("/exists.bmp"));
    QTimer::singleShot(0, [&] { answerBox(QMessageBox::No); });
    static_cast<QDialog*>(fileDialog)->accept();
    seen.push_back(fileDialog->isVisible() ? "still open" : "closed");
    // A name without an extension gets .bmp.
    fileDialog->selectFile(folder + QStringLiteral("/plain"));
    // This accept meets no question, as plain.bmp does not exist yet. It closes the dialog and
    // lets AskSavePath return.
    static_cast<QDialog*>(fileDialog)->accept();
  });

  QtSaveFileDialog dialog(nullptr);
  const std::optional<std::string> path = dialog.AskSavePath("Vobix!_3.bmp");
  watchdog.stop();
  // The checks below index the first five entries. If the driver stopped early, the last entry
  // says where, such as "no dialog".
  ASSERT_GE(seen.size(), 5u) << (seen.empty() ? "" : seen.back());
  EXPECT_EQ(seen[0], "suggested: Vobix!_3.bmp");
  EXPECT_EQ(seen[1], "filter: Bitmaps (*.bmp);PNG images (*.png)");
  EXPECT_NE(seen[2].find("missing"), std::string::npos) << seen[2];
  EXPECT_NE(seen[3].find("exists.bmp"), std::string::npos) << seen[3];
  EXPECT_EQ(seen[4], "still open");
  EXPECT_EQ(path, (dir.path() / "plain.bmp").string());
  // The dialog just picks a path, and No was answered for this file, so its contents must be
  // untouched.
  const std::vector<std::uint8_t> old = ReadFileBytes(dir.path() / "exists.bmp");
  EXPECT_EQ(std::string(old.begin(), old.end()), "old");
}

// ---- Copy -------------------------------------------------------------------

class FakeClipboard final : public Clipboard {
 public:
  enum class FailAt { kNothing, kOpen, kEmpty, kSet };
  // Names the step that reports failure. Each step is logged before it fails, so the failing call
  // still appears in the list of calls.
  FailAt failAt = FailAt::kNothing;
  std::vector<std::string> calls;
  std::vector<std::uint8_t> held;
  std::vector<std::uint8_t> heldPng;

  bool Open() override {
    calls.emplace_back("Open");
    return failAt != FailAt::kOpen;
  }
  bool Empty() override {
    calls.emplace_back("Empty");
    return failAt != FailAt::kEmpty;
  }
  bool SetBitmap(const std::vector<std::uint8_t>& bytes,
                 const std::vector<std::uint8_t>& png) override {
    heldPng = png;
    calls.emplace_back("Set");
    if (failAt == FailAt::kSet) {
      return false;
    }
    // Not reached when the step fails, so held then stays empty.
    held = bytes;
    return true;
  }
  void Close() override { calls.emplace_back("Close"); }
};

TEST(CopyTest, ClipboardFailuresAreShownAndTheClipboardIsClosed) {
  using FailAt = FakeClipboard::FailAt;
  // The rule behind the expected calls: once Open succeeds, Close must follow whichever later step
  // fails, and after a failed Open neither Close nor anything else may be called. A failure also
  // stops the remaining steps and gives exactly one message.
  struct Case {
    FailAt failAt;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
  } const cases[] = {
      {FailAt::kNothing, {"Open", "Empty", "Set", "Close"}, {}},
      {FailAt::kOpen, {"Open"}, {"Cannot open the Clipboard"}},
      {FailAt::kEmpty, {"Open", "Empty", "Close"}, {"Cannot empty the Clipboard"}},
      {FailAt::kSet, {"Open", "Empty", "Set", "Close"}, {"Unable to set Clipboard data"}},
  };
  const auto database = MakeExportDatabase();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failAt));
    // A new clipboard and message sink for each case keep the call lists apart.
    FakeClipboard clipboard;
    clipboard.failAt = c.failAt;
    CollectingMessageSink messages;
    CopyCurrentNoteBitmap(NoteAt(*database, kNoteTwoBitmaps), clipboard, messages);
    EXPECT_EQ(clipboard.calls, c.calls);
    EXPECT_EQ(messages.messages(), c.messages);
    if (c.failAt == FailAt::kNothing) {
      // The first bitmap in element order, as a .bmp file's bytes.
      EXPECT_EQ(clipboard.held,
                database->m_notes[kNoteTwoBitmaps]->FirstBitmap()->BmpFileBytes());
    }
  }
}

TEST(CopyTest, NothingToCopyLeavesTheClipboardAlone) {
  const auto database = MakeExportDatabase();
  const int indexes[] = {kNoteNoBitmap, kNoteEmpty, -1, 5};
  for (int index : indexes) {
    SCOPED_TRACE(index);
    FakeClipboard clipboard;
    CollectingMessageSink messages;
    CopyCurrentNoteBitmap(NoteAt(*database, index), clipboard, messages);
    // Not even Open may be called, since emptying the clipboard for a note with nothing to offer
    // would lose what the user had there.
    EXPECT_TRUE(clipboard.calls.empty());
    EXPECT_TRUE(messages.messages().empty());
  }
}

TEST(QtClipboardTest, OffersTheBmpFileBytesAndAnImage) {
  const auto database = MakeExportDatabase();
  QtClipboard clipboard;
  CollectingMessageSink messages;
  CopyCurrentNoteBitmap(NoteAt(*database, kNoteDepth8), clipboard, messages);
  EXPECT_TRUE(messages.messages().empty());

  const CVobixBitmap& bitmap = *database->m_notes[kNoteDepth8]->FirstBitmap();
  const std::vector<std::uint8_t> expected = bitmap.BmpFileBytes();
  // The clipboard owns this object, so the pointer is good until its contents are next replaced.
  const QMimeData* held = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(held, nullptr);
  const QByteArray bmp = held->data(QStringLiteral("image/bmp"));
  EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin(), bmp.end()), expected);

  ASSERT_TRUE(held->hasImage());
  const QImage image = qvariant_cast<QImage>(held->imageData());
  ASSERT_EQ(image.size(), QSize(160, 124));
  // The image shows the bitmap's own colours: compare a row through the
  // picture (bottom-up rows, 8 bits per pixel) pixel by pixel.
  const HeldDib dib = bitmap.Hold();
  const auto& info = *dib.info();
  const int y = 60;
  // Rows are stored from the bottom up, so row 60 of the 124 is stored row 123 - 60 = 63 and
  // starts at byte 63 * 160 = 10080. At 8 bits per pixel a row is 160 bytes, a multiple of four
  // already, so there is no padding.
  const std::uint8_t* row = dib.bits() + (123 - y) * 160;
  for (int x = 0; x < 160; ++x) {
    const RGBQUAD& c = info.bmiColors[row[x]];
    ASSERT_EQ(image.pixel(x, y), qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue)) << "x " << x;
  }
}

// A note per depth, and a 2-bit note with a colour table of its own whose
// indices 2 and 3 lie past it (drawn black).
TEST(QtClipboardTest, EveryDepthGoesOnAsABmpAndAPngThatReadBackWithItsColours) {
  using namespace vobix::writer;
  // An empty table means that the note brings no colours of its own and the default palette for
  // its depth applies.
  struct Case {
    int depth;
    std::vector<Rgb> table;
  };
  const std::vector<Case> cases = {
      {1, {}}, {2, {}}, {4, {}}, {8, {}}, {2, {{250, 0, 0}, {0, 0, 250}}}};
  NoteDb db;
  // The source pictures are kept so that the expected colours come from the original indices and
  // not from the code under test.
  std::vector<Picture> pictures;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    pictures.push_back(TestPicture(160, 124, cases[i].depth, static_cast<unsigned>(i)));
    PayloadOptions options;
    if (!cases[i].table.empty()) options.table(cases[i].table);
    // Records go in by case order, so case i is looked up as note i below.
    db.record(Record(static_cast<int>(i) + 1).body(Body().picture(pictures.back(), options)));
  }
  CVobixDatabase database;
  ASSERT_TRUE(vobix::testing::LoadNoteBytes(database, db.bytes()).added);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " table " << c.table.size());
    QtClipboard clipboard;
    CollectingMessageSink messages;
    CopyCurrentNoteBitmap(NoteAt(database, static_cast<int>(i)), clipboard, messages);
    EXPECT_TRUE(messages.messages().empty());
    const QMimeData* held = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(held, nullptr);
    const QByteArray bmp = held->data(QStringLiteral("image/bmp"));
    const QByteArray png = held->data(QStringLiteral("image/png"));
    const std::vector<std::uint8_t> expectedBmp = database.m_notes[i]->FirstBitmap()->BmpFileBytes();
    EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin(), bmp.end()), expectedBmp);
    // A 2-bit note goes on as a 4-bit .bmp; the others at their own depth.
    EXPECT_EQ(static_cast<int>(bmp.at(28)), c.depth == 2 ? 4 : c.depth);
    ASSERT_FALSE(png.isEmpty());
    ASSERT_TRUE(held->hasImage());
    // The format is named, so each decoder has to accept its own data without Qt guessing the
    // type.
    const QImage fromBmp = QImage::fromData(bmp, "BMP");
    const QImage fromPng = QImage::fromData(png, "PNG");
    const QImage image = qvariant_cast<QImage>(held->imageData());
    ASSERT_EQ(fromBmp.size(), QSize(160, 124));
    ASSERT_EQ(fromPng.size(), QSize(160, 124));
    ASSERT_EQ(image.size(), QSize(160, 124));
    const auto palette = DefaultPalette(c.depth);
    for (int y = 0; y < 124; ++y) {
      for (int x = 0; x < 160; ++x) {
        const std::uint8_t index = pictures[i].at(x, y);
        // Stays black when the index lies past a short table: with the two-colour table, indices 2
        // and 3 take neither branch below.
        QRgb want = qRgb(0, 0, 0);
        if (c.table.empty()) {
          want = qRgb(palette[index].red, palette[index].green, palette[index].blue);
        } else if (index < c.table.size()) {
          want = qRgb(c.table[index].red, c.table[index].green, c.table[index].blue);
        }
        // An index past a short table has no colour in a .bmp file, which
        // keeps the table as it is; PNG and the image show it black, as drawn.
        if (c.table.empty() || index < c.table.size()) {
          ASSERT_EQ(fromBmp.pixel(x, y), want) << "bmp " << x << "," << y;
        }
        // Compared for each pixel, including those whose index lies past the table and which the
        // .bmp check leaves out.
        ASSERT_EQ(fromPng.pixel(x, y), want) << "png " << x << "," << y;
        ASSERT_EQ(image.pixel(x, y), want) << "image " << x << "," << y;
      }
    }
  }
}

TEST(QtClipboardTest, NoteWithoutBitmapKeepsWhatTheClipboardHeld) {
  const auto database = MakeExportDatabase();
  // Setting text replaces all formats held before, including an image/bmp entry left by an earlier
  // test. Without that, the last format check could fail for a reason that has nothing to do with
  // this copy.
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  QtClipboard clipboard;
  CollectingMessageSink messages;
  CopyCurrentNoteBitmap(NoteAt(*database, kNoteNoBitmap), clipboard, messages);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/bmp")));
  EXPECT_TRUE(messages.messages().empty());
}

}  // namespace
}  // namespace vobix
