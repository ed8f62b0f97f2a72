// The Win32 window under Wine: the frame made in this process over an
// application object of its own, its view captured from the screen and
// compared with the renderer's own image, its keys, user switch, Save As,
// Copy, print layout and dialogs.

#include "platform/library_loader.h"
#include "platform/profile_store.h"
#include "platform/registry.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/dialog_texts.h"
#include "app/vobix_viewer_app.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_note.h"
#include "platform/files.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/system_services.h"
#include "platform/win32/text.h"
#include "render/pixel_device_context.h"
#include "render/print_fit.h"
#include "render/screen_fit.h"
#include "tests/win32ui/window_test_support.h"
#include "tools/notedb_writer/notedb_writer.h"
#include "win32ui/dpi.h"
#include "win32ui/main_frame.h"
#include "win32ui/note_export.h"
#include "win32ui/note_print.h"
#include "win32ui/resource_ids.h"

#undef LoadLibrary
#undef GetProfileInt

namespace vobix::win32ui {
namespace {

using win32::Narrow;
using win32::Widen;
namespace w = writer;
using test::MapRegistry;
using test::Said;

// The process id keeps runs side by side apart and the tick count keeps the calls of one run
// apart. Two calls within one tick share a folder, as the result of creating it is not checked.
// The folder is left in place, with its files, when the test ends.
std::string TempFolder() {
  std::wstring temp(MAX_PATH + 1, L'\0');
  // GetTempPathW returns the length without the terminator, so the resize cuts the buffer to the
  // path itself. That path ends in a backslash, which is why the folder name is joined on without
  // a separator.
  temp.resize(::GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
  const std::string dir = Narrow(temp) + "vobix-win32ui-" + std::to_string(::GetCurrentProcessId()) + "-" +
                          std::to_string(::GetTickCount64());
  ::CreateDirectoryW(Widen(dir).c_str(), nullptr);
  return dir;
}

// A note file of `count` notes, each a 160 x 124 picture at `depth` bits.
std::string WriteNotes(const std::string& path, int count, int depth, unsigned seed) {
  w::NoteDb db;
  for (int i = 0; i < count; ++i) {
    // Id and seed move on with the index: three notes from seed 7 have the ids 100 to 102 and the
    // seeds 7, 8 and 9, so one file's pictures do not come from one seed.
    db.record(w::Record(100 + i).body(w::Body().picture(w::TestPicture(160, 124, depth, seed + i))));
  }
  EXPECT_TRUE(db.writeTo(path));
  return path;
}

// An application object and its frame, shown, over a note file of its own
// or over synced users.
struct Viewer {
  // The order of the members matters. The app is built from the four above it, so they must be
  // constructed before it and destroyed after it, and the frame, which is built over the app,
  // comes last and goes first.
  MapRegistry registry;
  NullProfileStore profile;
  std::unique_ptr<LibraryLoader> libraries = MakeSystemLibraryLoader();
  Said said;
  CVobixViewerApp app{AppPlatform{registry, profile, *libraries, said}};
  std::unique_ptr<CMainFrame> frame;

  void Start(const std::string& noteFile, int width = 341, int height = 345) {
    app.SetWindowSize(width, height);
    app.InitInstanceBeforeWindow(noteFile);
    // Set a second time so that the frame is created at the size asked for, whatever the
    // initialisation made of the first one.
    app.SetWindowSize(width, height);
    frame = std::make_unique<CMainFrame>(app, ::GetModuleHandleW(nullptr));
    // The app knows its window before LoadFrame runs, so calls it makes to its main window during
    // creation find the frame.
    app.SetMainWindow(frame.get());
    // A failed ASSERT leaves just this method, not the test that called it, so the rest of the
    // test still runs, over a frame that was not loaded.
    ASSERT_TRUE(frame->LoadFrame());
    ::ShowWindow(frame->hwnd(), SW_SHOW);
    ::UpdateWindow(frame->hwnd());
    Pump();
  }
  ~Viewer() {
    // The app lets go of the frame before the frame is destroyed, so it is not left with a pointer
    // to a dead object. The pump afterwards clears what the destruction left in the queue, so that
    // the next Viewer on this thread starts with none of it.
    app.SetMainWindow(nullptr);
    frame.reset();
    Pump();
  }
  // Empties the thread's queue without waiting. Windows hands out WM_PAINT once nothing else is
  // queued, so pending painting is done as well by the time this returns, and a capture taken next
  // sees the finished picture.
  static void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  // A key pressed over the view, as the message loop hands it on.
  bool Key(WORD vk, bool ctrl = false) {
    // SetKeyboardState replaces the thread's whole key table, where the bit 0x80 means held down.
    // Ctrl is thereby down, or every key up, for code that asks GetKeyState during TranslateKeys,
    // whatever the real keyboard is doing.
    BYTE state[256] = {};
    if (ctrl) state[VK_CONTROL] = 0x80;
    ::SetKeyboardState(state);
    MSG msg{frame->view(), WM_KEYDOWN, vk, 1, 0, {0, 0}};
    // The message goes to TranslateKeys alone and is not dispatched afterwards, so the result
    // tells whether the frame itself claimed the key.
    const bool taken = frame->TranslateKeys(&msg);
    // Ctrl is released again before pumping, or it would still count as held for the messages
    // handled next and for later keys.
    state[VK_CONTROL] = 0;
    ::SetKeyboardState(state);
    // Commands or repaints that the key left in the queue are carried out here, so a caller can
    // check the outcome at once.
    Pump();
    return taken;
  }
};

// The view's client area as it is on the screen, 0xFFRRGGBB a pixel.
std::vector<std::uint32_t> CaptureView(HWND view, int* width, int* height) {
  // Reads through the view's own DC, so the window must be shown and painted first, as
  // Viewer::Start and Pump see to.
  RECT client;
  ::GetClientRect(view, &client);
  *width = client.right;
  *height = client.bottom;
  ::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = *width;
  // A negative height makes the bitmap top-down: the first row in memory is the top one, and pixel
  // (x, y) is at y * width + x, the order Expected uses.
  info.bmiHeader.biHeight = -*height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HDC screen = ::GetDC(view);
  const HDC memory = ::CreateCompatibleDC(screen);
  const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, *width, *height, screen, 0, 0, SRCCOPY);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(*width) * *height);
  // Rows of 32-bit pixels need no padding, so the whole bitmap is one unbroken run and a single
  // copy takes it. It must happen before the bitmap is deleted, as the bits go with it.
  std::memcpy(pixels.data(), bits, pixels.size() * 4);
  // GDI does not keep a meaningful fourth byte, so it is set to opaque here. Without that, equal
  // colours would differ from the renderer's 0xFF pixels.
  for (std::uint32_t& p : pixels) p |= 0xFF000000u;
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(view, screen);
  return pixels;
}

std::uint32_t WindowColour() {
  // A COLORREF has red in its lowest byte, the pixels here have blue there, so the channels are
  // put together anew: 0x00112233 becomes 0xFF332211.
  const COLORREF c = ::GetSysColor(COLOR_WINDOW);
  return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// What the view must show: the window colour, and the note with its ring
// drawn by the renderer into memory at the fit's place.
std::vector<std::uint32_t> Expected(CVobixNote& note, int width, int height, const NoteFit& fit) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, WindowColour());
  // The ring lies one pixel outside the note, so the target starts at (fit.x - 1, fit.y - 1) and
  // its size is what remains to the right and below. For fit.x 11, fit.y 21 and a width of 341 the
  // offset is (20 * 341 + 10) * 4 = 27320 bytes and the target is 331 wide. Both fit.x and fit.y
  // must be at least 1, or it would start outside the buffer.
  PixelTarget target{reinterpret_cast<std::uint8_t*>(pixels.data()) +
                         ((static_cast<std::ptrdiff_t>(fit.y) - 1) * width + fit.x - 1) * 4,
                     static_cast<std::ptrdiff_t>(width) * 4, width - fit.x + 1, height - fit.y + 1};
  DrawNoteWithRing(note, fit.scale, WindowColour(), target);
  return pixels;
}

// A difference in length counts as that many mismatches, so images of unequal size cannot pass as
// equal on their common part.
int Mismatches(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

TEST(Win32Window, NoteOneIsShownAtTheFitScalePixelForPixel) {
  const std::string dir = TempFolder();
  struct Case {
    // The size is the outer window's in 96 dpi units, and the scale is the one its view should
    // then allow. It is written out because Expected draws with the computed fit, so a wrong scale
    // used by both sides would not show in the pixel comparison.
    int depth, width, height, scale;
  } const cases[] = {{8, 341, 345, 1}, {2, 420, 460, 2}, {4, 700, 620, 3}, {1, 600, 520, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth) + ", scale " + std::to_string(c.scale));
    Viewer v;
    v.Start(WriteNotes(JoinPath(dir, "notes" + std::to_string(c.depth) + ".dat"), 3, c.depth, 7), c.width, c.height);
    ASSERT_EQ(v.app.CurrentNoteIndex(), 0);
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> shown = CaptureView(v.frame->view(), &width, &height);
    const std::optional<NoteFit> fit = FitNoteToClient(width, height);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->scale, c.scale);
    EXPECT_EQ(Mismatches(shown, Expected(*v.app.CurrentNote(), width, height, *fit)), 0);
  }
}

// Each step starts where the last one ended: End goes from 0 to 4, Left, Up, Page Up and Backspace
// step down to 0, and the second Backspace stays there. The second Space stays at 4 in the same
// way. A key that cannot move further is still reported as taken.
TEST(Win32Window, KeysMoveThroughTheNotesAsOnLinux) {
  Viewer v;
  v.Start(WriteNotes(JoinPath(TempFolder(), "notes.dat"), 5, 4, 1));
  struct Case {
    WORD vk;
    bool ctrl;
    int index;
  } const cases[] = {{VK_END, false, 4},  {VK_LEFT, false, 3},  {VK_UP, false, 2},     {VK_PRIOR, false, 1},
                     {VK_BACK, false, 0}, {VK_BACK, false, 0},  {VK_RIGHT, false, 1},  {VK_DOWN, false, 2},
                     {VK_NEXT, false, 3}, {VK_SPACE, false, 4}, {VK_SPACE, false, 4},  {VK_HOME, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    EXPECT_TRUE(v.Key(c.vk, c.ctrl));
    EXPECT_EQ(v.app.CurrentNoteIndex(), c.index);
    // The index counts from 0 and the pane from 1, so index 4 reads as Note 5 Of 5.
    EXPECT_EQ(v.frame->NotePaneText(), L" Note " + std::to_wstring(c.index + 1) + L" Of 5 ");
  }
  // A key without a binding must be left to others, so TranslateKeys has to answer false for it.
  EXPECT_FALSE(v.Key('X'));
  EXPECT_TRUE(v.Key('C', true)) << "Ctrl+C copies";
  EXPECT_TRUE(v.said.messages.empty());
}

TEST(Win32Window, TheNotePaneIsAlwaysWideEnoughForItsText) {
  Viewer v;
  v.Start(WriteNotes(JoinPath(TempFolder(), "many.dat"), 120, 1, 3));
  // Taken while the pane shows note 1, whose text is shorter than that of note 120. The last check
  // uses it to see that the pane did not shrink as the text grew.
  const int narrow = v.frame->NotePaneWidth();
  v.Key(VK_END);
  EXPECT_EQ(v.frame->NotePaneText(), L" Note 120 Of 120 ");
  const HDC dc = ::GetDC(v.frame->statusBar());
  // A fresh DC holds the system font, so the status bar's own font is selected before measuring;
  // otherwise the extent would belong to another font than the one on show.
  const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(v.frame->statusBar(), WM_GETFONT, 0, 0)));
  SIZE text{};
  ::GetTextExtentPoint32W(dc, L" Note 120 Of 120 ", 17, &text);
  ::SelectObject(dc, old);
  ::ReleaseDC(v.frame->statusBar(), dc);
  // Strictly wider than the text, since a pane of exactly the text's extent would leave nothing
  // for its border.
  EXPECT_GT(v.frame->NotePaneWidth(), text.cx);
  EXPECT_GE(v.frame->NotePaneWidth(), narrow);
}

// Two handheld users, Zoe (the last synced) and Adam, through the test's
// install-aide library; the viewer started over them.
void StartWithTwoUsers(Viewer& v, const std::string& dir) {
  for (const char* name : {"Zoe", "Adam"}) {
    ::CreateDirectoryW(Widen(JoinPath(dir, name)).c_str(), nullptr);
    ::CreateDirectoryW(Widen(JoinPath(JoinPath(dir, name), "Vobix")).c_str(), nullptr);
  }
  // Three notes for Zoe and two for Adam, so the note count alone tells whose file is open.
  WriteNotes(JoinPath(dir, "Zoe\\Vobix\\VobixDB.pdb"), 3, 8, 20);
  WriteNotes(JoinPath(dir, "Adam\\Vobix\\VobixDB.pdb"), 2, 8, 40);
  const std::string users = JoinPath(dir, "InstAide.users");
  // One line a user: the name, a tab and the user's folder. Zoe's line comes first, which gives
  // her index 0 and Adam index 1, an order the combo test relies on.
  const std::string text = "Zoe\t" + JoinPath(dir, "Zoe") + "\nAdam\t" + JoinPath(dir, "Adam") + "\n";
  ASSERT_TRUE(w::WriteFile(users, w::ToBytes(text)));
  ::SetEnvironmentVariableW(L"VOBIX_INSTAIDE_USERS", Widen(users).c_str());
  // The home path is the library's folder with its separator kept: the twelve characters of
  // InstAide.dll are cut from the end, so the macro must end in that name.
  std::string home = VOBIX_TEST_INSTAIDE;
  home.resize(home.size() - std::string_view("InstAide.dll").size());
  // The last synced path leads into Zoe's folder, which is what makes her the user selected at the
  // start.
  v.registry.keys["SOFTWARE\\Tarnwick\\Vobix!"] = {{"LastSyncPath", JoinPath(dir, "Zoe\\Vobix\\VobixDB.pdb")},
                                                   {"VobixDirectory", "Vobix"},
                                                   {"VobixFile", "VobixDB.pdb"}};
  v.registry.keys["SOFTWARE\\Tarnwick\\Vobix! Viewer"] = {{"VobixViewerHomePath", home}};
  // No note file is named, so the notes come from the registry entries and the user list. The
  // environment variable must be set by now, and it is cleared afterwards so that later tests in
  // this process do not inherit it.
  v.Start("");
  ::SetEnvironmentVariableW(L"VOBIX_INSTAIDE_USERS", nullptr);
}

TEST(Win32Window, TheUserComboListsTheUsersSortedAndSwitches) {
  Viewer v;
  StartWithTwoUsers(v, TempFolder());
  // If the users did not load, the first message the app gave is printed as the likely reason. The
  // check for an empty list keeps front() from being called on one.
  ASSERT_EQ(v.app.Users().size(), 2u) << (v.said.messages.empty() ? "" : v.said.messages.front());
  const HWND combo = v.frame->userCombo();
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(v.frame->reBar(), nullptr);
  // Adam first with item data 1, Zoe second with 0 and selected.
  wchar_t name[32] = {};
  ::SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(name));
  EXPECT_STREQ(name, L"Adam");
  // The item data is the user's index in the app, not the row: the list is sorted and the app's
  // users are not, so row 0 holds 1 and row 1 holds 0.
  EXPECT_EQ(::SendMessageW(combo, CB_GETITEMDATA, 0, 0), 1);
  EXPECT_EQ(::SendMessageW(combo, CB_GETITEMDATA, 1, 0), 0);
  EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(v.app.NoteCount(), 3);
  // Leaves Zoe's first note before the switch. Index 0 afterwards then shows that the switch
  // itself went back to the first note. CB_SETCURSEL does not notify the parent, so the selection
  // change is sent by hand below.
  v.Key(VK_END);
  ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
  ::SendMessageW(v.frame->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_USER_COMBO, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
  v.Pump();
  EXPECT_EQ(v.app.NoteCount(), 2);
  EXPECT_EQ(v.app.CurrentNoteIndex(), 0);
  EXPECT_EQ(v.frame->NotePaneText(), L" Note 1 Of 2 ");
  EXPECT_TRUE(v.said.messages.empty());
}

// Answers the frame's Save As question with a prepared path and format and keeps the name the
// frame proposed. It gives a path each time, so a cancelled dialog is not played through here.
struct SaveTo final : SaveFileDialog {
  std::string path;
  ExportFormat format = ExportFormat::kBmp;
  std::string suggested;
  std::optional<std::string> AskSavePath(const std::string& defaultName) override {
    suggested = defaultName;
    return path;
  }
  [[nodiscard]] ExportFormat ChosenFormat() const override { return format; }
};

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  // The limit is 64 MiB. A file that cannot be read fails the expectation with its path but lets
  // the test go on with whatever bytes there are.
  EXPECT_EQ(ReadRegularFile(path, 1u << 26, &bytes), ReadFileResult::kOk) << path;
  return bytes;
}

TEST(Win32Window, SaveAsWritesTheBmpAndPngBytesOfTheNote) {
  const std::string dir = TempFolder();
  Viewer v;
  v.Start(WriteNotes(JoinPath(dir, "notes.dat"), 3, 2, 5));
  // The second note is on show, hence the 2 in the suggested name.
  v.Key(VK_RIGHT);
  const CVobixBitmap& bitmap = *v.app.CurrentNote()->FirstBitmap();
  std::vector<std::uint8_t> png;
  std::string error;
  ASSERT_TRUE(bitmap.ExportFileBytes(ExportFormat::kPng, 1, &png, &error)) << error;
  // An extension in the typed name decides the format whatever its case, so other.PNG is written
  // as PNG although BMP was chosen. A name without one takes the chosen format and gets its
  // extension: picture with PNG becomes picture.png.
  struct Case {
    const char* name;
    ExportFormat chosen;
    const char* written;
    bool isPng;
  } const cases[] = {{"note.bmp", ExportFormat::kBmp, "note.bmp", false},
                     {"picture", ExportFormat::kPng, "picture.png", true},
                     {"plain", ExportFormat::kBmp, "plain.bmp", false},
                     {"other.PNG", ExportFormat::kBmp, "other.PNG", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveTo dialog;
    dialog.path = JoinPath(dir, c.name);
    dialog.format = c.chosen;
    v.frame->SetSaveDialog(&dialog);
    v.frame->OnCommand(ID_FILE_SAVEBITMAP);
    EXPECT_EQ(dialog.suggested, "Vobix!_2.bmp");
    EXPECT_EQ(ReadAll(JoinPath(dir, c.written)), c.isPng ? png : bitmap.BmpFileBytes());
  }
  // The dialogs lived inside the loop, so the frame must give up its pointer to the last one
  // before it is used again.
  v.frame->SetSaveDialog(nullptr);
  EXPECT_TRUE(v.said.messages.empty());
}

// Gives no bytes if the clipboard cannot be opened or does not hold the format. The data handle
// stays the clipboard's property, so it is unlocked but not freed, and the bytes are copied out
// before the clipboard is closed. GlobalSize can exceed the size first asked for, so callers trim
// the result.
std::vector<std::uint8_t> ClipboardBytes(UINT format) {
  std::vector<std::uint8_t> bytes;
  if (::OpenClipboard(nullptr) == FALSE) return bytes;
  if (const HANDLE data = ::GetClipboardData(format)) {
    const auto* p = static_cast<const std::uint8_t*>(::GlobalLock(data));
    if (p != nullptr) bytes.assign(p, p + ::GlobalSize(data));
    ::GlobalUnlock(data);
  }
  ::CloseClipboard();
  return bytes;
}

TEST(Win32Window, CopyPutsTheDibAndThePngOnTheClipboard) {
  Viewer v;
  v.Start(WriteNotes(JoinPath(TempFolder(), "notes.dat"), 2, 8, 9));
  v.frame->OnCommand(ID_EDIT_COPY);
  const CVobixBitmap& bitmap = *v.app.CurrentNote()->FirstBitmap();
  const std::vector<std::uint8_t> bmp = bitmap.BmpFileBytes();
  std::vector<std::uint8_t> dib = ClipboardBytes(CF_DIB);
  // The clipboard's DIB is a BMP file without its 14-byte file header, so the two are compared
  // from byte 14 of the file on.
  ASSERT_GE(dib.size(), bmp.size() - 14);
  dib.resize(bmp.size() - 14);  // the system may round a block up
  EXPECT_EQ(dib, std::vector<std::uint8_t>(bmp.begin() + 14, bmp.end()));
  std::vector<std::uint8_t> png;
  std::string error;
  ASSERT_TRUE(bitmap.ExportFileBytes(ExportFormat::kPng, 1, &png, &error));
  // Registering a format name already in use returns the same id, so the test reaches the frame's
  // format by its name alone.
  std::vector<std::uint8_t> held = ClipboardBytes(::RegisterClipboardFormatW(kPngClipboardFormat));
  ASSERT_GE(held.size(), png.size());
  held.resize(png.size());
  EXPECT_EQ(held, png);
  // Another note on show leaves the clipboard as it was.
  v.Key(VK_RIGHT);
  std::vector<std::uint8_t> still = ClipboardBytes(CF_DIB);
  still.resize(bmp.size() - 14);
  EXPECT_EQ(still, dib);
}

// A memory page at a printer's resolution, handed to Print in place of the
// print dialog's printer.
struct MemoryPage final : PrinterChooser {
  // Selects a 32-bit top-down bitmap into a memory DC and paints it white like paper, so pixels
  // the print job leaves alone read as white.
  MemoryPage(int w, int h, int d) : width(w), height(h), dpi(d) {
    ::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc = ::CreateCompatibleDC(nullptr);
    bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  }
  // The first bitmap goes back into the DC before the page's own is deleted, because GDI does not
  // delete a bitmap that is still selected.
  ~MemoryPage() override {
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
  }
  std::unique_ptr<PrintJob> Choose() override {
    // The job draws on this page's DC, which the destructor above deletes, so the page must
    // outlive the job. The same dpi is given for both directions.
    return std::make_unique<GdiPrintJob>(PageDevice{dc, width, height, dpi, dpi}, false);
  }
  // The coordinates are not checked, so they must lie on the page. The top byte is set to opaque
  // for the same reason as in CaptureView.
  [[nodiscard]] std::uint32_t At(int x, int y) const {
    return static_cast<const std::uint32_t*>(bits)[static_cast<std::size_t>(y) * width + x] | 0xFF000000u;
  }
  int width, height, dpi;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  // Points into the bitmap's own memory, filled in by CreateDIBSection and valid until the bitmap
  // is deleted.
  void* bits = nullptr;
};

TEST(Win32Window, PrintLaysTheNoteOutAtTheSamePrintedSizeAsLinux) {
  Viewer v;
  v.Start(WriteNotes(JoinPath(TempFolder(), "notes.dat"), 1, 4, 11));
  CVobixNote& note = *v.app.CurrentNote();
  // Letter paper's printable area at 300 dpi, and a 4 x 6 inch card at 600:
  // the note is laid out in pixels of 300 dpi on both.
  struct Case {
    int width, height, dpi;
  } const cases[] = {{2400, 3150, 300}, {2400, 3600, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    MemoryPage page(c.width, c.height, c.dpi);
    v.frame->SetPrinterChooser(&page);
    v.frame->OnCommand(ID_FILE_PRINT);
    v.frame->SetPrinterChooser(nullptr);
    // Page pixels to one layout pixel: 1 at 300 dpi and 2 at 600. The card's 2400 x 3600 is thus
    // laid out as 1200 x 1800, where scale 7 makes the 160 wide note 1120 and scale 8 would need
    // 1280.
    const int k = c.dpi / 300;
    const PrintPlacement placement = ComputePrintPlacement(c.width / k, c.height / k);
    ASSERT_EQ(placement.scale, 7);
    const NoteImage image = DrawNoteImage(note, placement.scale, 0xFFFFFFFFu);
    int wrong = 0;
    // Every pixel of the note and its ring, each a k x k block of the page.
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const bool ring = x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1;
        // The image has the ring as its outermost pixels, one before the placement on each axis,
        // so image pixel (0, 0) belongs at placement - 1. The product with k then gives the top
        // left page pixel of its block.
        const int px = (placement.x - 1 + x) * k;
        const int py = (placement.y - 1 + y) * k;
        // Of a ring block just the top left page pixel is checked, and it must be black. The
        // note's own pixels are checked over the whole k x k block, four page pixels each at 600
        // dpi.
        if (ring) {
          wrong += page.At(px, py) != 0xFF000000u ? 1 : 0;
          continue;
        }
        for (int dy = 0; dy < k; ++dy) {
          for (int dx = 0; dx < k; ++dx) {
            wrong += page.At(px + dx, py + dy) != image.pixels[static_cast<std::size_t>(y) * image.width + x] ? 1 : 0;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_TRUE(v.said.messages.empty());
}

// Reads a dialog's texts once it is up, then closes it.
struct DialogReader {
  // The caption finds the dialog and the items are the control ids to read; their texts are
  // appended in the same order, so they can be compared with a plain list.
  const wchar_t* caption;
  std::vector<int> items;
  std::vector<std::string> texts;
  bool found = false;
};
// A timer procedure is given no pointer of the caller's, so the reader reaches it through this
// variable. It must be set before the timer starts and stay set until the dialog has closed.
DialogReader* g_reader = nullptr;  // the one reader of the running test, for the timer

// Called from the dialog's own message loop while OnCommand is still waiting in it. A tick that
// finds no dialog yet returns and leaves the timer running for another try 50 ms later. The OK is
// posted rather than sent, so that this procedure has returned before the dialog begins to close.
void CALLBACK ReadDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  // #32770 is the window class Windows gives its standard dialogs; together with the caption it
  // keeps the frame from being found instead.
  const HWND dialog = ::FindWindowW(L"#32770", g_reader->caption);
  if (dialog == nullptr) return;
  ::KillTimer(nullptr, timer);
  g_reader->found = true;
  for (int item : g_reader->items) {
    // Holds up to 4095 characters and the terminator; a longer text would be cut and the
    // comparison fail.
    wchar_t text[4096] = {};
    ::GetDlgItemTextW(dialog, item, text, 4096);
    g_reader->texts.push_back(Narrow(text));
  }
  ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST(Win32Window, HelpAndAboutShowTheirTexts) {
  Viewer v;
  v.Start("");
  // The cases are not const because the timer procedure writes into their readers.
  struct Case {
    int command;
    DialogReader reader;
    std::vector<std::string> expected;
  } cases[] = {
      {ID_HELP_VIEWER, {L"Help On Vobix! Viewer", {IDC_HELP_TEXT, IDOK}, {}, false},
       {HelpText(kDefaultHotSyncDownload), "Close"}},
      {ID_APP_ABOUT,
       {L"About Vobix! Viewer", {IDC_VISIT_WEB, IDC_ABOUT_INVITATION, IDC_ABOUT_NOTICE, IDOK}, {}, false},
       {" Visit   www.tarnwick.example", kAboutInvitation, kAboutNotice, "Close"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.command);
    g_reader = &c.reader;
    ::SetTimer(nullptr, 0, 50, ReadDialog);
    // Returns once the posted OK has closed the dialog, so the reader is filled when the checks
    // below look at it.
    v.frame->OnCommand(c.command);
    g_reader = nullptr;
    EXPECT_TRUE(c.reader.found);
    EXPECT_EQ(c.reader.texts, c.expected);
  }
  // The loop compares the dialog with HelpText's own result, so a piece of the wording is checked
  // against a literal as well.
  EXPECT_NE(HelpText(kDefaultHotSyncDownload).find("typing c;\\Palm\\hotsync"), std::string::npos);
}

// A drop of one file on the window, as the shell hands it over.
void DropFile(HWND window, const std::string& path) {
  const std::wstring name = Widen(path);
  // The header is followed by a list of names closed by an empty one, so the path needs two
  // terminators. The copy below brings the first and the zeroed block supplies the second: a path
  // of 20 characters takes 22 wide ones.
  const std::size_t bytes = sizeof(DROPFILES) + (name.size() + 2) * sizeof(wchar_t);
  const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
  // An offset in bytes from the start of the block, not a pointer. The block itself is not freed
  // here, since by the shell's convention the receiver does that with DragFinish.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<std::uint8_t*>(drop) + sizeof(DROPFILES), name.c_str(),
              (name.size() + 1) * sizeof(wchar_t));
  ::GlobalUnlock(block);
  ::SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
}

std::wstring TitleOf(HWND window) {
  wchar_t title[256] = {};
  ::GetWindowTextW(window, title, 256);
  return title;
}

TEST(Win32Window, ADroppedNoteFileIsShownAndNamedInTheTitle) {
  const std::string dir = TempFolder();
  Viewer v;
  v.Start(WriteNotes(JoinPath(dir, "first.dat"), 2, 8, 1));
  EXPECT_EQ(TitleOf(v.frame->hwnd()), L"Vobix! Viewer - first.dat");
  // The name is UTF-8 with one letter of two bytes, which the title must show as the single
  // character U+00EB.
  DropFile(v.frame->hwnd(), WriteNotes(JoinPath(dir, "Zo\xC3\xAB's notes.dat"), 4, 4, 2));
  v.Pump();
  EXPECT_EQ(v.app.NoteCount(), 4);
  EXPECT_EQ(v.frame->NotePaneText(), L" Note 1 Of 4 ");
  EXPECT_EQ(TitleOf(v.frame->hwnd()), L"Vobix! Viewer - Zo\u00eb's notes.dat");
  // A file without notes is said, and the notes on show stay.
  const std::string empty = JoinPath(dir, "empty.dat");
  // A database written without a single record: a well-formed file that opens but has nothing to
  // show.
  ASSERT_TRUE(w::NoteDb().writeTo(empty));
  DropFile(v.frame->hwnd(), empty);
  v.Pump();
  EXPECT_EQ(v.app.NoteCount(), 4);
  ASSERT_EQ(v.said.messages.size(), 1u);
  EXPECT_NE(v.said.messages.front().find("no notes found"), std::string::npos) << v.said.messages.front();
}

// OnSizing tells whether the rectangle may stand and otherwise moves its right and bottom edges.
// The first case is 339 wide and is widened to 341 while its height of 400 stays. The second, 340
// x 344, still passes although a correction would set 341 x 345, so the limit lies one pixel below
// the corrected size.
TEST(Win32Window, DraggingKeepsTheMinimumAndTheSizeTheUserLeaves) {
  struct Case {
    RECT proposed;
    bool passes;
    RECT corrected;
  } const cases[] = {
      {{10, 20, 349, 420}, false, {10, 20, 351, 420}},
      {{10, 20, 350, 364}, true, {10, 20, 350, 364}},
      {{0, 0, 100, 100}, false, {0, 0, 341, 345}},
  };
  for (const Case& c : cases) {
    RECT r = c.proposed;
    EXPECT_EQ(CMainFrame::OnSizing(&r), c.passes);
    EXPECT_TRUE(::EqualRect(&r, &c.corrected));
  }
  Viewer v;
  v.Start("");
  // The window itself does not move: WM_SIZING carries a proposed rectangle, which the frame may
  // change in place. The plain numbers suppose a frame at 96 dpi; Win32WindowAtDpi checks the
  // scaled ones.
  RECT dragged{0, 0, 500, 400};
  ::SendMessageW(v.frame->hwnd(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&dragged));
  EXPECT_EQ(v.app.WindowWidth(), 500);
  EXPECT_EQ(v.app.WindowHeight(), 400);
  // The top edge is the one dragged, yet the right and bottom edges are expected to give way, as
  // in the direct calls above.
  RECT tooSmall{0, 0, 200, 200};
  ::SendMessageW(v.frame->hwnd(), WM_SIZING, WMSZ_TOP, reinterpret_cast<LPARAM>(&tooSmall));
  EXPECT_EQ(tooSmall.right, 341);
  EXPECT_EQ(tooSmall.bottom, 345);
  EXPECT_EQ(v.app.WindowWidth(), 500) << "a corrected drag stores nothing";
}

// Text extent of `text` in a window's font.
SIZE TextSize(HWND window, const std::wstring& text, TEXTMETRICW* metrics = nullptr) {
  // Measures with the font the window reports, selected into its DC for the purpose. The metrics,
  // if asked for, must be read before the old font is put back.
  const HDC dc = ::GetDC(window);
  const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(window, WM_GETFONT, 0, 0)));
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  if (metrics != nullptr) ::GetTextMetricsW(dc, metrics);
  ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  return size;
}

RECT ScreenRect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

// Edges may touch. Both rectangles must be in the same coordinates, either both on the screen or
// both in one window's client area.
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The toolbar's pictures at the DPI, every button whole inside the toolbar,
// the user list and its label whole in the rebar, the status bar's panes
// wide and high enough for their texts, and the note at the fit scale of
// the view, pixel for pixel.
void ExpectWindowFits(Viewer& v, UINT dpi) {
  const CMainFrame& f = *v.frame;
  EXPECT_EQ(f.Dpi(), dpi);
  // Mapped to screen coordinates below, because ScreenRect gives those for the bars it is compared
  // with.
  RECT client{};
  ::GetClientRect(f.hwnd(), &client);
  ::MapWindowPoints(f.hwnd(), nullptr, reinterpret_cast<POINT*>(&client), 2);

  int cx = 0;
  int cy = 0;
  ::ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(::SendMessageW(f.toolBar(), TB_GETIMAGELIST, 0, 0)), &cx, &cy);
  // The pictures come in three sizes and the next smaller one serves in between: 120 dpi still has
  // 16 pixels, 144 has 24 and 192 has 32.
  EXPECT_EQ(cx, dpi >= 192 ? 32 : dpi >= 144 ? 24 : 16);
  RECT bar{};
  ::GetClientRect(f.toolBar(), &bar);
  const auto buttons = static_cast<int>(::SendMessageW(f.toolBar(), TB_BUTTONCOUNT, 0, 0));
  // Guards the loop, which would pass without checking a thing if the toolbar had no buttons.
  ASSERT_GT(buttons, 5);
  for (int i = 0; i < buttons; ++i) {
    RECT button{};
    ::SendMessageW(f.toolBar(), TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
    EXPECT_TRUE(Inside(button, bar)) << "button " << i << " is cut off: " << button.left << "," << button.top << "-"
                                     << button.right << "," << button.bottom << " in " << bar.right << "x"
                                     << bar.bottom;
    EXPECT_GE(button.bottom - button.top, cy) << "button " << i;
  }
  // With a user list the toolbar sits in a rebar; without a rebar the toolbar itself is the top
  // bar.
  const RECT top = ScreenRect(f.reBar() != nullptr ? f.reBar() : f.toolBar());
  EXPECT_TRUE(Inside(top, client));
  if (f.userCombo() != nullptr) {
    // The label is the control 1003 beside the combo box, under the same parent.
    const HWND label = ::GetDlgItem(::GetParent(f.userCombo()), 1003);
    ASSERT_NE(label, nullptr);
    TEXTMETRICW metrics{};
    const SIZE text = TextSize(label, L"For User:", &metrics);
    RECT labelRect{};
    ::GetClientRect(label, &labelRect);
    EXPECT_GE(labelRect.right, text.cx) << "the label is cut off";
    EXPECT_GE(labelRect.bottom, metrics.tmHeight);
    const RECT combo = ScreenRect(f.userCombo());
    EXPECT_TRUE(Inside(combo, top)) << "the user list sticks out of the rebar";
    EXPECT_GE(combo.bottom - combo.top, metrics.tmHeight);
  }

  const RECT status = ScreenRect(f.statusBar());
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(status.right, client.right);
  TEXTMETRICW metrics{};
  const SIZE pane = TextSize(f.statusBar(), f.NotePaneText(), &metrics);
  // At least 10 pixels at 96 dpi and so 20 at 192; a font left at its 96 dpi size would fall below
  // this on a denser screen.
  EXPECT_GE(metrics.tmHeight, ScaleToDpi(10, dpi)) << "the status bar's font is not the DPI's";
  EXPECT_GE(status.bottom - status.top, metrics.tmHeight);
  EXPECT_GT(f.NotePaneWidth(), pane.cx);
  RECT message{};
  ::SendMessageW(f.statusBar(), SB_GETRECT, 0, reinterpret_cast<LPARAM>(&message));
  EXPECT_GT(message.right, message.left);

  const RECT view = ScreenRect(f.view());
  // The view must lie between the bars. An overlap would also spoil the capture below, since a bar
  // would cover part of the note.
  EXPECT_GE(view.top, top.bottom);
  EXPECT_LE(view.bottom, status.top);
  int width = 0;
  int height = 0;
  const std::vector<std::uint32_t> shown = CaptureView(f.view(), &width, &height);
  const std::optional<NoteFit> fit = FitNoteToClient(width, height);
  ASSERT_TRUE(fit);
  // A whole division, so the least scale is 1 at 96 and 144 dpi and 2 at 192.
  EXPECT_GE(fit->scale, static_cast<int>(dpi / 96)) << "the note is smaller than at 96 dpi";
  EXPECT_EQ(Mismatches(shown, Expected(*v.app.CurrentNote(), width, height, *fit)), 0);
}

// Run in the suite at the screen's DPI, and again by the process tests at
// 144 and 192 dpi (VOBIX_TEST_EXPECT_DPI names the one set for the run).
TEST(Win32WindowAtDpi, AFirstRunScalesTheWindowAndFitsTheNoteAndTheBars) {
  const UINT dpi = SystemDpi();
  // Makes sure that a run meant for another DPI really has it, or the checks would pass at 96 dpi
  // and prove nothing about scaling. A value that is not a number reads as 0 and fails.
  if (const char* expect = std::getenv("VOBIX_TEST_EXPECT_DPI")) {
    ASSERT_EQ(dpi, static_cast<UINT>(std::atoi(expect)));
  }
  for (bool users : {false, true}) {
    SCOPED_TRACE(users ? "two users" : "a note file");
    Viewer v;
    if (users) {
      StartWithTwoUsers(v, TempFolder());
      ASSERT_NE(v.frame->userCombo(), nullptr);
    } else {
      v.Start(WriteNotes(JoinPath(TempFolder(), "notes.dat"), 2, 4, 3));
    }
    // No size stored: the default, 341 x 345 at 96 dpi.
    const RECT window = ScreenRect(v.frame->hwnd());
    // Sizes are kept in 96 dpi units and scaled when the window is made, so at 192 dpi the window
    // is 682 x 690.
    EXPECT_EQ(window.right - window.left, ScaleToDpi(341, dpi));
    EXPECT_EQ(window.bottom - window.top, ScaleToDpi(345, dpi));
    ExpectWindowFits(v, dpi);
    // A drag is stored at 96 dpi, and its minimum is the DPI's.
    RECT dragged{0, 0, ScaleToDpi(500, dpi), ScaleToDpi(400, dpi)};
    ::SendMessageW(v.frame->hwnd(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&dragged));
    // The drag is converted back before it is stored: at 192 dpi the rectangle is 1000 x 800 and
    // the stored size 500 x 400.
    EXPECT_EQ(v.app.WindowWidth(), 500);
    EXPECT_EQ(v.app.WindowHeight(), 400);
    // Below the minimum in both directions at any DPI, so both edges must move out to the scaled
    // 341 x 345.
    RECT tooSmall{0, 0, ScaleToDpi(300, dpi), ScaleToDpi(300, dpi)};
    ::SendMessageW(v.frame->hwnd(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&tooSmall));
    EXPECT_EQ(tooSmall.right, ScaleToDpi(341, dpi));
    EXPECT_EQ(tooSmall.bottom, ScaleToDpi(345, dpi));
  }
}

TEST(Win32Window, FollowsAMoveToAScreenOfAnotherDpi) {
  Viewer v;
  StartWithTwoUsers(v, TempFolder());
  ASSERT_NE(v.frame->userCombo(), nullptr);
  const UINT start = v.frame->Dpi();
  // From 96 dpi this goes to 192, down to 144 and back to 96, so growing, shrinking and the return
  // to the first state are all covered on one window.
  for (UINT dpi : {start * 2, start * 3 / 2, start}) {
    SCOPED_TRACE(dpi);
    const RECT before = ScreenRect(v.frame->hwnd());
    // Windows suggests a rectangle along with the new DPI. It is shifted by 10 and 5 as well as
    // resized, so keeping the old position would fail too.
    RECT suggested{before.left + 10, before.top + 5, before.left + 10 + ScaleToDpi(400, dpi),
                   before.top + 5 + ScaleToDpi(380, dpi)};
    ::SendMessageW(v.frame->hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    v.Pump();
    const RECT after = ScreenRect(v.frame->hwnd());
    EXPECT_TRUE(::EqualRect(&after, &suggested)) << "the suggested rectangle is not taken";
    ExpectWindowFits(v, dpi);
    // Uses the new DPI's units: at 192 the drag is 1040 x 820 and must still be stored as 520 x
    // 410.
    RECT dragged{0, 0, ScaleToDpi(520, dpi), ScaleToDpi(410, dpi)};
    ::SendMessageW(v.frame->hwnd(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&dragged));
    EXPECT_EQ(v.app.WindowWidth(), 520);
    EXPECT_EQ(v.app.WindowHeight(), 410);
  }
}

TEST(Win32Window, ViewToolbarHidesTheToolbarAndLeavesTheUserList) {
  Viewer v;
  StartWithTwoUsers(v, TempFolder());
  ASSERT_NE(v.frame->userCombo(), nullptr);
  // A band counts as shown if its hidden style is off and the rebar around it is visible. Bands
  // are asked for by id because their index depends on their order in the rebar.
  const auto shown = [&](UINT id) {
    const LRESULT index = ::SendMessageW(v.frame->reBar(), RB_IDTOINDEX, id, 0);
    REBARBANDINFOW band{};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_STYLE;
    ::SendMessageW(v.frame->reBar(), RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&band));
    return (band.fStyle & RBBS_HIDDEN) == 0 && ::IsWindowVisible(v.frame->reBar()) != FALSE;
  };
  v.frame->OnCommand(ID_VIEW_TOOLBAR);
  v.Pump();
  EXPECT_FALSE(shown(AFX_IDW_TOOLBAR));
  EXPECT_TRUE(shown(AFX_IDW_DIALOGBAR)) << "the user list went with the toolbar";
  EXPECT_NE(::IsWindowVisible(v.frame->userCombo()), FALSE);
  const RECT view = ScreenRect(v.frame->view());
  // The rebar gets lower when its toolbar band goes, and the view has to be laid out anew below
  // what is left.
  EXPECT_GE(view.top, ScreenRect(v.frame->reBar()).bottom) << "the view lies under the user list";
  v.frame->OnCommand(ID_VIEW_TOOLBAR);
  v.Pump();
  EXPECT_TRUE(shown(AFX_IDW_TOOLBAR));
  EXPECT_TRUE(shown(AFX_IDW_DIALOGBAR));
}

// Save As to paths of 250 to 300 characters, new files and over files
// already there: the file written whole and nothing left beside it.
TEST(Win32Window, SaveAsWritesToLongPaths) {
  const std::string base = TempFolder();
  Viewer v;
  v.Start(WriteNotes(JoinPath(base, "notes.dat"), 1, 4, 8));
  const std::vector<std::uint8_t> expected = v.app.CurrentNote()->FirstBitmap()->BmpFileBytes();
  const std::string file = "note.bmp";
  // The classic limit MAX_PATH is 260 with the terminator, so 259 is the longest path that fits it
  // and 260 the first that does not.
  for (std::size_t length : {250u, 259u, 260u, 280u, 300u}) {
    SCOPED_TRACE(length);
    const std::string start = JoinPath(base, "L" + std::to_string(length));
    ::CreateDirectoryW(Widen(start).c_str(), nullptr);
    const std::string folder = test::FolderForPathOfLength(start, length, file);
    const std::string target = JoinPath(folder, file);
    // Confirms that the folder came out at the right length, without which the case would not test
    // its limit.
    ASSERT_EQ(target.size(), length);
    // The first round creates the file and the second replaces it.
    for (int round = 0; round < 2; ++round) {
      SaveTo dialog;
      dialog.path = target;
      v.frame->SetSaveDialog(&dialog);
      v.frame->OnCommand(ID_FILE_SAVEBITMAP);
      v.frame->SetSaveDialog(nullptr);
      std::vector<std::uint8_t> bytes;
      // The prefix lifts the MAX_PATH limit, so the test can read the file back at each of the
      // lengths.
      EXPECT_EQ(ReadRegularFile("\\\\?\\" + target, 1u << 20, &bytes), ReadFileResult::kOk) << "round " << round;
      EXPECT_EQ(bytes, expected) << "round " << round;
    }
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((L"\\\\?\\" + Widen(JoinPath(folder, "*"))).c_str(), &found);
    int files = 0;
    if (search != INVALID_HANDLE_VALUE) {
      do {
        // The search also returns the entries for the folder itself and its parent. Both are
        // directories and are left out, so a temporary file left from saving would make the count
        // 2.
        files += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? 1 : 0;
      } while (::FindNextFileW(search, &found) != FALSE);
      ::FindClose(search);
    }
    EXPECT_EQ(files, 1) << "something was left beside the file";
  }
  // The streamed part is evaluated just when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(v.said.messages.empty()) << v.said.messages.front();
}

}  // namespace
}  // namespace vobix::win32ui
