// The Win32 platform, run under Wine: what the note file, the registry, the
// install-aide DLL, the settings, the save and the change wake do on the
// system they were written for.

// The interfaces first: <windows.h> renames LoadLibrary and GetProfileInt
// by macros.
#include "platform/library_loader.h"
#include "platform/system_services.h"
#include "platform/win32/registry_profile_store.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <array>
#include <cwchar>
#include <utility>
#include <cstdint>
#include <string>
#include <vector>

#include "app/outcome_messages.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/elements.h"
#include "notedb/vobix_database.h"
#include "platform/careful_save.h"
#include "platform/change_wake.h"
#include "platform/files.h"
#include "platform/instaide/instaide.h"
#include "platform/paths.h"
#include "platform/win32/text.h"
#include "tools/notedb_writer/notedb_writer.h"

#undef LoadLibrary
#undef GetProfileInt

// The C linkage gives the name no C++ mangling, so it binds to the one guard object of the runtime
// library instead of declaring a new variable. The StackGuard test at the end reads its value.
extern "C" void* __stack_chk_guard;  // libssp's

namespace vobix {
namespace {

using win32::Narrow;
using win32::Widen;
namespace w = writer;

// A fresh folder below the user's temporary folder (a C:\ path under Wine),
// with a name outside ASCII, removed with its contents at the end.
class TempFolder {
 public:
  // GetTempPathW returns the length without the end zero and a path that ends in a backslash, so
  // the folder's name is appended directly. Process id and tick count keep runs apart; the
  // accented and Japanese letters send each path built from this one through the UTF-8 to UTF-16
  // conversion.
  TempFolder() {
    std::array<wchar_t, MAX_PATH + 1> temp{};
    const DWORD n = ::GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    path_ = Narrow(std::wstring_view(temp.data(), n)) + "vobix-test-" +
            std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64()) +
            "-Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC";
    ::CreateDirectoryW(Widen(path_).c_str(), nullptr);
  }
  // The destructor deletes the folder on disk, so a copy would delete it while the first object
  // still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Locals are destroyed in reverse order, so the tests declare the folder before the databases,
  // handles and loaders that use files in it. Those are then gone when the delete runs; a file
  // still held without sharing could not be removed.
  ~TempFolder() {
    std::wstring from = Widen(path_);
    // The pushed zero ends the one path and the zero that c_str() supplies ends the list. Without
    // the push the shell would read on past the string for further paths to delete.
    from.push_back(L'\0');  // a list of one, ended by two zeros
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // No progress, question or error window appears, so a run with nobody at the screen does not
    // stop here.
    op.fFlags = FOF_NO_UI;
    ::SHFileOperationW(&op);
  }
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string operator/(std::string_view name) const { return JoinPath(path_, name); }

 private:
  std::string path_;
};

// Reads at most 1 << 26 bytes (64 MiB). The check is an EXPECT because an ASSERT cannot be used in
// a function that returns a value; after a failure the caller still goes on with whatever is in
// the vector.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(ReadRegularFile(path, 1u << 26, &bytes), ReadFileResult::kOk) << path;
  return bytes;
}

// Ticks are units of 100 ns, as in the Windows file time, split into two 32-bit halves:
// 132593079671234567 becomes low 360357895 and high 30871732. ::FILETIME is the Windows structure,
// while the plain FILETIME used in the tests is the project's own type with ToU64 and FromU64.
bool SetLastWrite(const std::string& path, std::uint64_t ticks) {
  win32::Handle h(::CreateFileW(Widen(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return false;
  ::FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  // The two null pointers leave the creation and access times as they are. The right to write
  // attributes is enough for this call, so the handle asks for no access to the data.
  return ::SetFileTime(h.get(), nullptr, nullptr, &ft) != 0;
}

// Runs a command line and returns its exit code (-1 when it did not start).
int RunCommand(std::wstring commandLine) {
  // The command line is taken by value because CreateProcessW may write into the buffer it is
  // given. A program still running after the 60 s wait yields the code STILL_ACTIVE (259), so a
  // caller that expects 0 sees a failure.
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &si, &pi) == 0) {
    return -1;
  }
  ::WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

// Builds a note database in memory with record ids from 100 upwards, so Notes(2) has the records
// 100 and 101, each with a picture made from its own index. The string is only a carrier of bytes
// and may contain zeros; callers turn it back with w::ToBytes.
std::string Notes(int count) {
  w::NoteDb db;
  for (int i = 0; i < count; ++i) {
    db.record(w::Record(100 + i).body(w::Body().picture(w::TestPicture(160, 124, 8, static_cast<unsigned>(i)))));
  }
  const w::Bytes bytes = db.bytes();
  return std::string(bytes.begin(), bytes.end());
}

TEST(NoteFile, IsOpenedWithoutSharingSoAWriterIsRefusedWhileItIsRead) {
  TempFolder dir;
  const std::string file = dir / "VobixDB.pdb";
  ASSERT_TRUE(w::WriteFile(file, w::ToBytes(Notes(2))));
  int error = -1;
  ReadOnlyFile open = ReadOnlyFile::Open(file, &error);
  ASSERT_TRUE(open);
  // A sync that tries to write the file meanwhile, whatever it shares.
  const HANDLE writer = ::CreateFileW(Widen(file).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The writer's own share flags allow everything, so the refusal can come only from the way
  // ReadOnlyFile opened the file.
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // The expectation above does not end the test, so a handle that was opened after all is closed
  // here; otherwise it would block the exclusive open below.
  if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
  // The next open shares nothing and would fail against any handle to the file that is still open,
  // so the reader has to go first.
  open.Close();

  // The other way round: while a sync holds it, the load says the file is
  // busy (here without waiting for it), and a look still sees the regular
  // file with its time, size and identity.
  win32::Handle sync(::CreateFileW(Widen(file).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(sync.valid());
  CVobixDatabase db;
  const LoadResult held = db.Load(file, CVobixDatabase::FileBytes::kRead, CVobixDatabase::kWindowBytes, 0);
  EXPECT_FALSE(held.opened());
  EXPECT_EQ(held.failure, LoadResult::Failure::kBusy);
  EXPECT_EQ(LoadMessages(file, held),
            std::vector<std::string>{"Cannot Open Vobix Image File \"" + file + "\""});
  const FileProbe probe = ProbeFile(file);
  EXPECT_EQ(probe.kind, FileKind::kRegular);
  EXPECT_GT(probe.size, 0u);
  EXPECT_NE(probe.inode, 0u);
  sync.Close();
  // The same database object is used again after the busy load. Finding exactly two notes
  // afterwards shows that the failed attempt left none behind.
  EXPECT_EQ(db.Load(file).added, true);
  EXPECT_EQ(db.m_notes.size(), 2u);
}

TEST(NoteFile, IsReadInBinarySoEndOfFileAndLineEndBytesAreData) {
  // Pixels, a text and record ids full of 0x1A (a text-mode read stops
  // there) and CR LF pairs (a text-mode read makes them one byte).
  w::Picture pic(160, 124, 8);
  // The pattern repeats every four bytes and the width of 160 is a multiple of four. With one byte
  // a pixel each row therefore starts with 0x1A, so the check of the first held pixel below does
  // not depend on which row is stored first.
  for (std::size_t i = 0; i < pic.pixels.size(); ++i) {
    static constexpr std::array<std::uint8_t, 4> kBytes{0x1A, 0x0D, 0x0A, 0x1A};
    pic.pixels[i] = kBytes[i % kBytes.size()];
  }
  w::NoteDb notes;
  for (int i = 0; i < 8; ++i) {
    // The text literal is split after \x1a because a hex escape takes in all hex digits that
    // follow: written in one piece, the e of "end" would become part of the escape. The ids run
    // from 0x1A0D0A to 0x1A0D11.
    notes.record(w::Record(0x1A0D0A + i).body(w::Body().text(1, 2, 30, 10, 0, "CR\r\nLF\x1a" "end").picture(pic)));
  }
  TempFolder dir;
  const std::string file = dir / "VobixDB.pdb";
  ASSERT_TRUE(w::WriteFile(file, notes.bytes()));
  // Read, as the viewer loads; mapped, as vobix-export loads; and through a
  // window without pixels, as its report loads (a small window, so that
  // records straddle its refills).
  for (const auto bytes : {CVobixDatabase::FileBytes::kRead, CVobixDatabase::FileBytes::kMappedWhereSafe,
                           CVobixDatabase::FileBytes::kWithoutPixels}) {
    SCOPED_TRACE(static_cast<int>(bytes));
    CVobixDatabase db;
    // A picture has 160 x 124 = 19840 bytes of pixels against a window of 4096.
    const LoadResult result = db.Load(file, bytes, 4096);
    EXPECT_TRUE(result.added);
    EXPECT_EQ(result.status, LOAD_OK);
    // This is an ASSERT because the lines below index note 7, which must exist.
    ASSERT_EQ(db.m_notes.size(), 8u);
    EXPECT_EQ(db.m_notes[7]->m_nRecordId, 0x1A0D0A + 7);
    EXPECT_TRUE(LoadMessages(file, result).empty());
    const auto* text = dynamic_cast<const CVobixText*>(db.m_notes[7]->m_elements.front().get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_text, "CR\r\nLF\x1a" "end");
    const HeldDib held = db.m_notes[7]->FirstBitmap()->Hold();
    // Loaded this way a bitmap has no pixels to hold, yet its header is complete and still gives
    // the image size of 19840 bytes. The loop moves on here because there is no pixel to look at.
    if (bytes == CVobixDatabase::FileBytes::kWithoutPixels) {
      EXPECT_FALSE(held);
      EXPECT_EQ(db.m_notes[7]->FirstBitmap()->Header().biSizeImage, 160u * 124u);
      continue;
    }
    ASSERT_TRUE(held);
    EXPECT_EQ(held.pixels()[0], 0x1A);
  }
}

// Whether a sync could open the file to write it now.
bool WriterGetsIn(const std::string& file) {
  // OPEN_EXISTING neither creates nor empties the file, and the handle closes on return, so asking
  // changes nothing and holds nothing. A missing file would also give false; the callers ask only
  // while the file is there.
  win32::Handle writer(::CreateFileW(Widen(file).c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return writer.valid();
}

TEST(NoteFile, AMappedLoadKeepsWritersOutUntilTheStoreGoesAndAReadLoadLetsThemIn) {
  TempFolder dir;
  const std::string file = dir / "VobixDB.pdb";
  ASSERT_TRUE(w::WriteFile(file, w::ToBytes(Notes(3))));
  CVobixDatabase mapped;
  ASSERT_TRUE(mapped.Load(file, CVobixDatabase::FileBytes::kMappedWhereSafe).added);
  EXPECT_FALSE(WriterGetsIn(file));
  EXPECT_FALSE(::DeleteFileW(Widen(file).c_str()));
  // The database object itself lives on to the end of the test, so it is Clear that must let go of
  // the mapping and the file handle. The two refusals above have to be checked before it.
  mapped.Clear();
  EXPECT_TRUE(WriterGetsIn(file));

  CVobixDatabase read;
  ASSERT_TRUE(read.Load(file).added);
  EXPECT_EQ(read.m_notes.size(), 3u);
  // The database still has its three notes here, so they no longer depend on an open file.
  EXPECT_TRUE(WriterGetsIn(file));
}

TEST(FileTimes, KeepTheFull100NanosecondPrecisionAndAReplacedFileIsAnotherFile) {
  TempFolder dir;
  const std::string file = dir / "VobixDB.pdb";
  ASSERT_TRUE(w::WriteFile(file, w::ToBytes("first")));
  // 2021-03-04 05:06:07.1234567 UTC, to the last 100 ns.
  const std::uint64_t time = 132593079671234567ULL;
  // The last digit matters: the fraction .1234567 s cut to microseconds would come back as .123456
  // and fail the comparison below.
  ASSERT_TRUE(SetLastWrite(file, time));
  FILETIME ft;
  ASSERT_TRUE(GetFileLastWriteTime(file, &ft));
  EXPECT_EQ(ft.ToU64(), time);
  const FileProbe before = ProbeFile(file);
  EXPECT_EQ(before.lastWrite.ToU64(), time);

  // Another file of the same size and time put in its place by a rename:
  // the time and size alone would not tell it, its identity does.
  const std::string other = dir / "incoming.tmp";
  // "other" is five bytes long like "first", and it gets the same time in the next line. That
  // leaves the identity as the one thing that can tell the two files apart.
  ASSERT_TRUE(w::WriteFile(other, w::ToBytes("other")));
  ASSERT_TRUE(SetLastWrite(other, time));
  ASSERT_NE(::MoveFileExW(Widen(other).c_str(), Widen(file).c_str(), MOVEFILE_REPLACE_EXISTING), 0);
  const FileProbe after = ProbeFile(file);
  EXPECT_EQ(after.kind, FileKind::kRegular);
  EXPECT_EQ(after.lastWrite, before.lastWrite);
  EXPECT_EQ(after.size, before.size);
  EXPECT_NE(after, before);
  EXPECT_NE(FileIdentity({after.device, after.inode}), FileIdentity({before.device, before.inode}));
}

TEST(NoteFile, FoldersDevicesAndMissingFilesDoNotOpen) {
  TempFolder dir;
  // Each case gives the expected error number and kind. NUL expects error 0: the system can open
  // the device, so there is no error to report, and it is turned down for not being a regular
  // file.
  struct Case {
    std::string path;
    int error;
    FileKind kind;
  };
  const std::vector<Case> cases = {
      {dir / "missing.pdb", ENOENT, FileKind::kMissing},
      {dir / "no folder\\missing.pdb", ENOENT, FileKind::kMissing},
      {dir.path(), EISDIR, FileKind::kNotRegular},
      {"NUL", 0, FileKind::kNotRegular},
      {"", ENOENT, FileKind::kMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Starting from -1 shows that Open really writes the error, since 0 is an expected value for
    // one case. In the same way the time preset to 42 below shows that a failed query leaves the
    // caller's value alone.
    int error = -1;
    EXPECT_FALSE(ReadOnlyFile::Open(c.path, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(ProbeFile(c.path).kind, c.kind);
    FILETIME ft = FILETIME::FromU64(42);
    EXPECT_FALSE(GetFileLastWriteTime(c.path, &ft));
    EXPECT_EQ(ft.ToU64(), 42u);
  }
}

TEST(Registry, ReadsTheValuesRegImportPutInAsUtf8WithinTheCallersBuffer) {
  TempFolder dir;
  const std::string regFile = dir / "settings.reg";
  // The backslashes are halved twice, once by the C++ compiler and once by the .reg syntax, so
  // four here make one in the registry. The first character is the byte order mark that tells
  // reg.exe the file is UTF-16.
  const std::wstring text =
      L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n"
      L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\r\n"
      L"\"LastSyncPath\"=\"C:\\\\Users\\\\Zo\u00eb\\\\Palm\\\\Vobix\\\\VobixDB.pdb\"\r\n"
      L"\"VobixFile\"=\"\"\r\n"
      L"\"TooLong\"=\"" + std::wstring(300, L'x') + L"\"\r\n"
      L"\"Number\"=dword:00000041\r\n\r\n"
      L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer]\r\n"
      L"\"VobixViewerHomePath\"=\"C:\\\\Program Files\\\\Vobix! Viewer\\\\\"\r\n";
  // wchar_t has two bytes on Windows, in UTF-16 with the low byte first, so the string's memory
  // can be written out unchanged as the file.
  const auto* raw = reinterpret_cast<const std::uint8_t*>(text.data());
  ASSERT_TRUE(w::WriteFile(regFile, std::vector<std::uint8_t>(raw, raw + text.size() * sizeof(wchar_t))));
  ASSERT_EQ(RunCommand(L"reg.exe import \"" + Widen(regFile) + L"\""), 0);

  const auto registry = MakeSystemRegistry();
  EXPECT_EQ(registry->OpenKey("SOFTWARE\\Tarnwick\\Missing"), nullptr);
  const auto app = registry->OpenKey("SOFTWARE\\Tarnwick\\Vobix!");
  // The key was imported with capitals; registry key names are compared without regard to letter
  // case, so this spelling must find it too.
  const auto viewer = registry->OpenKey("software\\tarnwick\\vobix! viewer");
  ASSERT_NE(app, nullptr);
  ASSERT_NE(viewer, nullptr);
  struct Case {
    RegistryKey* key;
    const char* name;
    bool read;
    std::string value;
  };
  // TooLong has 300 characters and does not fit the 256-byte buffer, so the read fails. Number is
  // the dword 0x41, stored as the bytes 41 00 00 00, which read as text give "A". An empty value
  // is still a successful read, while a missing one is not.
  const std::vector<Case> cases = {
      {app.get(), "LastSyncPath", true, "C:\\Users\\Zo\xC3\xAB\\Palm\\Vobix\\VobixDB.pdb"},
      {app.get(), "VobixFile", true, ""},
      {app.get(), "TooLong", false, ""},
      {app.get(), "Number", true, "A"},
      {app.get(), "VobixDirectory", false, ""},
      {viewer.get(), "VobixViewerHomePath", true, "C:\\Program Files\\Vobix! Viewer\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<char, 256> buffer{};
    // The size goes in as the room in the buffer and comes back as the bytes used, with the end
    // zero. It counts UTF-8 bytes: LastSyncPath has 35 characters, but its accented letter takes
    // two bytes, so the result is 36 + 1 = 37.
    std::uint32_t size = buffer.size();
    EXPECT_EQ(c.key->QueryValue(c.name, buffer.data(), &size), c.read);
    if (c.read) {
      EXPECT_EQ(std::string(buffer.data()), c.value);
      EXPECT_EQ(size, c.value.size() + 1);
    }
  }
}

// A key left in the 64-bit view hides no value of the 32-bit one: each value
// is looked for in the 64-bit view first, then in the 32-bit view.
TEST(Registry, LooksForEachValueInTheSixtyFourBitViewThenInTheThirtyTwoBitOne) {
  const std::string path = "SOFTWARE\\Tarnwick\\View test " + std::to_string(::GetCurrentProcessId());
  // The view flag chooses which of the two copies of the key below SOFTWARE is written.
  // RegCreateKeyExW opens a key that already exists, so the second call for the 32-bit view adds
  // its value beside the first.
  const auto put = [&](REGSAM view, const wchar_t* name, const wchar_t* value) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Widen(path).c_str(), 0, nullptr, 0, KEY_SET_VALUE | view,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (name != nullptr) {
      ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t)));
    }
    ::RegCloseKey(key);
  };
  put(KEY_WOW64_64KEY, L"Both", L"64");
  put(KEY_WOW64_32KEY, L"Both", L"32");
  put(KEY_WOW64_32KEY, L"Only32", L"thirty-two");
  put(KEY_WOW64_64KEY, L"Only64", L"sixty-four");

  const auto registry = MakeSystemRegistry();
  const auto key = registry->OpenKey(path);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->Where(), "64-bit and 32-bit views");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Both", "64"}, {"Only32", "thirty-two"}, {"Only64", "sixty-four"}};
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    std::array<char, 256> buffer{};
    std::uint32_t size = buffer.size();
    ASSERT_TRUE(key->QueryValue(name, buffer.data(), &size));
    EXPECT_EQ(std::string(buffer.data()), value);
    // "Both" has a different value in each view, so reading "64" shows that the 64-bit view wins.
    // Only32 proves that the search goes on for each value, although the key itself was found in
    // the 64-bit view.
    EXPECT_EQ(key->WhereValue(name), name == "Only32" ? "32-bit view" : "64-bit view");
  }
  std::array<char, 256> buffer{};
  std::uint32_t size = buffer.size();
  EXPECT_FALSE(key->QueryValue("Neither", buffer.data(), &size));
  EXPECT_EQ(key->WhereValue("Neither"), "");
  ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Widen(path).c_str(), KEY_WOW64_64KEY, 0);
  ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Widen(path).c_str(), KEY_WOW64_32KEY, 0);
}

// Names a library gives in the ANSI code page are taken in it; UTF-8 as it is.
TEST(InstAide, NamesInTheAnsiCodePageAreTakenInIt) {
  EXPECT_EQ(TextFromLibrary("Zo\xC3\xAB"), "Zo\xC3\xAB");
  EXPECT_EQ(TextFromLibrary("plain"), "plain");
  // The byte 0xEB stands for this letter in code page 1252 but may be another character elsewhere.
  // Alone at the end of the text it is not valid UTF-8, which is why the next line expects it to
  // be converted to C3 AB.
  if (::GetACP() != 1252) GTEST_SKIP() << "the ANSI code page here is " << ::GetACP();
  EXPECT_EQ(TextFromLibrary("Zo\xEB"), "Zo\xC3\xAB");
}

TEST(InstAide, LoadsFromADriveLetterHomePathWithEitherSeparator) {
  TempFolder dir;
  const std::string home = dir / "Vobix! Viewer";
  ASSERT_NE(::CreateDirectoryW(Widen(home).c_str(), nullptr), 0);
  const std::string dll = JoinPath(home, "InstAide.dll");
  ASSERT_NE(::CopyFileW(Widen(VOBIX_TEST_INSTAIDE).c_str(), Widen(dll).c_str(), FALSE), 0);
  // Makes sure the temporary folder really gave a path with a drive letter, which is the form this
  // test is about.
  ASSERT_EQ(dll.substr(1, 2), ":\\");
  // Its users file beside it: found last, with no variable set.
  ASSERT_TRUE(w::WriteFile(JoinPath(home, "InstAide.users"),
                           w::ToBytes("Zo\xC3\xAB\tC:\\Palm\\Zoe\r\nAdam\tC:/Palm/Adam\r\n")));
  ::SetEnvironmentVariableW(L"VOBIX_INSTAIDE_USERS", nullptr);
  ::SetEnvironmentVariableW(L"APPDATA", Widen(dir / "no settings").c_str());

  const auto loader = MakeSystemLibraryLoader();
  std::string forward = dll;
  for (char& c : forward) {
    if (c == '\\') c = '/';
  }
  LoadedLibrary* library = loader->LoadLibrary(dll);
  ASSERT_NE(library, nullptr);
  // The same library spelled with forward slashes must give the same object, not a second one. A
  // bare file name and a missing file both give null.
  EXPECT_EQ(loader->LoadLibrary(forward), library);
  EXPECT_EQ(loader->LoadLibrary("InstAide.dll"), nullptr);
  EXPECT_EQ(loader->LoadLibrary(dir / "missing\\InstAide.dll"), nullptr);

  const auto count = reinterpret_cast<PltGetUserCountFn>(library->GetProcAddress("PltGetUserCount"));
  const auto user = reinterpret_cast<PltGetUserFn>(library->GetProcAddress("PltGetUser"));
  const auto directory =
      reinterpret_cast<PltGetUserDirectoryFn>(library->GetProcAddress("PltGetUserDirectory"));
  // A name the library does not export would give a null pointer, so all three are checked before
  // the first call.
  ASSERT_TRUE(count && user && directory);
  ASSERT_EQ(count(), 2);
  std::array<char, 256> name{};
  std::uint32_t size = name.size();
  ASSERT_EQ(user(0, name.data(), &size), 0);
  EXPECT_EQ(std::string(name.data()), "Zo\xC3\xAB");
  std::array<char, 256> folder{};
  // The size is passed by address and the call before may have changed it, so it is set back to
  // the full room of the buffer.
  size = folder.size();
  ASSERT_EQ(directory("Adam", folder.data(), &size), 0);
  EXPECT_EQ(std::string(folder.data()), "C:/Palm/Adam");
}

// Without a users file the library finds the users in the HotSync folder of
// a drive-letter LastSyncPath, its parts compared as Windows compares names,
// and gives the folders' names (outside ASCII too) in UTF-8.
TEST(InstAide, FindsTheUsersInTheHotSyncFolderOfADriveLetterPath) {
  TempFolder dir;
  const std::string home = dir / "home";
  const std::string sync = dir / "HotSync";
  for (const std::string& folder : {home, sync}) ASSERT_NE(::CreateDirectoryW(Widen(folder).c_str(), nullptr), 0);
  const std::string dll = JoinPath(home, "InstAide.dll");
  ASSERT_NE(::CopyFileW(Widen(VOBIX_TEST_INSTAIDE).c_str(), Widen(dll).c_str(), FALSE), 0);
  for (const char* user : {"Zo\xC3\xAB", "adam", "NoNotes"}) {
    const std::string folder = JoinPath(sync, user);
    ASSERT_NE(::CreateDirectoryW(Widen(folder).c_str(), nullptr), 0);
    ASSERT_NE(::CreateDirectoryW(Widen(JoinPath(folder, "Vobix")).c_str(), nullptr), 0);
    // NoNotes gets the Vobix folder but no note file in it, so the library must count two users
    // out of three folders.
    if (std::string(user) != "NoNotes") {
      ASSERT_TRUE(w::WriteFile(JoinPath(folder, "Vobix\\VobixDB.pdb"), w::ToBytes(Notes(1))));
    }
  }
  ::SetEnvironmentVariableW(L"VOBIX_INSTAIDE_USERS", nullptr);
  ::SetEnvironmentVariableW(L"APPDATA", Widen(dir / "no settings").c_str());

  const auto loader = MakeSystemLibraryLoader();
  LoadedLibrary* library = loader->LoadLibrary(dll);
  ASSERT_NE(library, nullptr);
  const auto count = reinterpret_cast<PltGetUserCountFn>(library->GetProcAddress("PltGetUserCount"));
  const auto user = reinterpret_cast<PltGetUserFn>(library->GetProcAddress("PltGetUser"));
  const auto directory =
      reinterpret_cast<PltGetUserDirectoryFn>(library->GetProcAddress("PltGetUserDirectory"));
  const auto setLocation =
      reinterpret_cast<InstAideSetSyncLocationFn>(library->GetProcAddress("InstAideSetSyncLocation"));
  ASSERT_TRUE(count && user && directory && setLocation);
  // Spelled in other letter case, with forward separators in part.
  std::string last = JoinPath(sync, "ADAM/vobix/VOBIXDB.PDB");
  setLocation(last.c_str(), "Vobix", "VobixDB.pdb");
  ASSERT_EQ(count(), 2);
  // The names are spelled as the folders on disk, "adam" and not the "ADAM" of the path given. The
  // order is not byte order either, which would put Z (0x5A) before a (0x61).
  const std::vector<std::string> expected = {"adam", "Zo\xC3\xAB"};
  for (int i = 0; i < 2; ++i) {
    std::array<char, 256> name{};
    std::uint32_t size = name.size();
    ASSERT_EQ(user(i, name.data(), &size), 0);
    EXPECT_EQ(std::string(name.data()), expected[static_cast<std::size_t>(i)]);
    std::array<char, 256> folder{};
    size = folder.size();
    ASSERT_EQ(directory(name.data(), folder.data(), &size), 0);
    EXPECT_EQ(std::string(folder.data()), JoinPath(sync, expected[static_cast<std::size_t>(i)]));
  }
}

TEST(Settings, LiveBelowTheCurrentUsersSoftwareKeyAsTheFrameworkLaysThemOut) {
  const std::string key = "Software\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer";
  EXPECT_EQ(RegistryProfileStore::kProfileKey, key);
  // The process id in the key keeps the test away from the settings under the real profile key and
  // from other runs. The whole tree is deleted at the end.
  RegistryProfileStore store(key + " (test " + std::to_string(::GetCurrentProcessId()) + ")");
  EXPECT_EQ(store.GetProfileInt("Vobix! Viewer", "StartupX", 341), 341);
  ASSERT_TRUE(store.WriteProfileInt("Vobix! Viewer", "StartupX", 800));
  ASSERT_TRUE(store.WriteProfileInt("Vobix! Viewer", "StartupY", -5));
  EXPECT_EQ(store.GetProfileInt("Vobix! Viewer", "StartupX", 341), 800);
  EXPECT_EQ(store.GetProfileInt("Vobix! Viewer", "StartupY", 345), -5);
  // A 32-bit integer value, in the nested keys of the section.
  const std::wstring section = Widen(key + " (test " + std::to_string(::GetCurrentProcessId()) +
                                     ")\\Vobix! Viewer");
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  // Reads past the store, straight from the registry, to check the layout itself: the section is a
  // subkey and the entry a REG_DWORD value in it.
  EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, section.c_str(), L"StartupX", RRF_RT_ANY, &type, &value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 800u);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, Widen(key + " (test " + std::to_string(::GetCurrentProcessId()) + ")").c_str());
}

TEST(CarefulSave, ReplacesTheFileWholeOrLeavesTheOldOne) {
  TempFolder dir;
  const std::string file = dir / "Vobix!_1.bmp";
  const std::vector<std::uint8_t> first{1, 2, 3};
  const std::vector<std::uint8_t> second{4, 5, 6, 7};
  for (const SaveDurability durability : {SaveDurability::kFlushToDisk, SaveDurability::kNoFlush}) {
    const std::array<std::span<const std::uint8_t>, 1> one{first};
    EXPECT_EQ(SaveFileCarefully(file, one, durability).status, SaveResult::Status::kSaved);
    EXPECT_EQ(ReadAll(file), first);
    // The content is handed over in two pieces, {4, 5} and {6, 7}, which must end up in the file
    // as 4 5 6 7. The spans only point into the vectors, so the vectors must outlive the call.
    const std::array<std::span<const std::uint8_t>, 2> two{std::span(second).first(2), std::span(second).subspan(2)};
    EXPECT_EQ(SaveFileCarefully(file, two, durability).status, SaveResult::Status::kSaved);
    EXPECT_EQ(ReadAll(file), second);
    // The second round then starts without a file again, so both durability settings go through
    // creating the file as well as replacing it.
    ASSERT_NE(::DeleteFileW(Widen(file).c_str()), 0);
  }
  // Held open by another without sharing: refused, and left as it was.
  const std::array<std::span<const std::uint8_t>, 1> one{first};
  ASSERT_EQ(SaveFileCarefully(file, one, SaveDurability::kFlushToDisk).status, SaveResult::Status::kSaved);
  {
    win32::Handle holder(::CreateFileW(Widen(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.valid());
    const std::array<std::span<const std::uint8_t>, 1> other{second};
    EXPECT_NE(SaveFileCarefully(file, other, SaveDurability::kFlushToDisk).status, SaveResult::Status::kSaved);
  }
  // Comes after the holder's block because the holder shares nothing: while it is open, this read
  // would be refused too.
  EXPECT_EQ(ReadAll(file), first);
  EXPECT_EQ(SaveFileCarefully(dir.path(), one, SaveDurability::kNoFlush).status,
            SaveResult::Status::kCannotCreate);
  // Nothing else is left in the folder.
  WIN32_FIND_DATAW found{};
  const HANDLE find = ::FindFirstFileW(Widen(dir / "*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::vector<std::wstring> names;
  // FindFirstFileW has already filled in the first entry, so the loop uses it before asking for
  // the next. Comparing the whole list shows that the refused saves left no temporary file behind.
  do {
    if (found.cFileName != std::wstring(L".") && found.cFileName != std::wstring(L"..")) {
      names.emplace_back(found.cFileName);
    }
  } while (::FindNextFileW(find, &found) != 0);
  ::FindClose(find);
  EXPECT_EQ(names, std::vector<std::wstring>{L"Vobix!_1.bmp"});
}

TEST(ChangeWake, WakesWhenAFileInTheFolderIsWrittenAndNotOtherwise) {
  TempFolder dir;
  const auto wake = FolderChangeWake::Watch(dir.path());
  ASSERT_NE(wake, nullptr);
  // A wait of 0 only asks, and nothing has been written since the watch began. The watch has to
  // exist before the write below for that write to count as a change.
  EXPECT_FALSE(wake->Wait(0));
  ASSERT_TRUE(w::WriteFile(dir / "VobixDB.pdb", w::ToBytes(Notes(1))));
  EXPECT_TRUE(wake->Wait(5000));
  EXPECT_EQ(FolderChangeWake::Watch(dir / "missing"), nullptr);
}

TEST(Paths, TakeDriveLettersSharesAndBothSeparators) {
  struct Case {
    std::string path;
    bool absolute;
    std::string parent;
  };
  // A drive or share root keeps its separator as a parent, because "C:" alone means the current
  // folder of that drive. The root "C:\" has no parent, and a separator at the end is ignored.
  // "C:notes" and "/abs/path" are not absolute: the first lacks a root, the second a drive.
  const std::vector<Case> cases = {
      {"C:\\Palm\\Zoe\\Vobix\\VobixDB.pdb", true, "C:\\Palm\\Zoe\\Vobix"},
      {"C:/Palm/Zoe/", true, "C:/Palm"},
      {"C:\\Palm", true, "C:\\"},
      {"C:\\", true, ""},
      {"\\\\server\\share\\notes\\VobixDB.pdb", true, "\\\\server\\share\\notes"},
      {"\\\\server\\share\\notes", true, "\\\\server\\share\\"},
      {"//server/share/notes", true, "//server/share/"},
      {"C:notes", false, "C:"},
      {"/abs/path", false, "/abs"},
      {"notes\\out", false, "notes"},
      {"notes", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
    EXPECT_EQ(ParentFolder(c.path), c.parent);
  }
  // The joined path takes the separator the folder already uses, a backslash if it has none, and
  // adds no second one after a folder that ends in a separator.
  EXPECT_EQ(JoinPath("C:\\out", "Vobix!_1.bmp"), "C:\\out\\Vobix!_1.bmp");
  EXPECT_EQ(JoinPath("C:/out", "Vobix!_1.bmp"), "C:/out/Vobix!_1.bmp");
  EXPECT_EQ(JoinPath("C:\\out\\", "Vobix!_1.bmp"), "C:\\out\\Vobix!_1.bmp");
  EXPECT_EQ(JoinPath("out", "Vobix!_1.bmp"), "out\\Vobix!_1.bmp");
  EXPECT_EQ(FileNameOf("C:\\Palm\\Zoe\\Vobix\\VobixDB.pdb"), "VobixDB.pdb");
  EXPECT_EQ(FileNameOf("C:/Palm\\notes.dat\\"), "notes.dat");
  EXPECT_EQ(PathSeparator(), '\\');
}

// The stack protector's guard is drawn before the program runs
// (platform/win32/stack_guard.cpp), from the system's random bytes: never
// zero, and not the fixed terminator pattern libssp falls back to (0 first,
// '\n' and 255 last).
TEST(StackGuard, IsArmedWithRandomBits) {
  const auto guard = reinterpret_cast<std::uintptr_t>(__stack_chk_guard);
  EXPECT_NE(guard, 0u);
  // The fixed pattern is 0xff0a000000000000: its low byte is 0 and its top 16 bits are 0xff0a.
  // Both must match before the guard is rejected, because a random value may well have one of
  // them. The shift by 48 needs a 64-bit pointer.
  EXPECT_FALSE((guard & 0xff) == 0 && (guard >> 48) == 0xff0a) << std::hex << guard;
}

}  // namespace
}  // namespace vobix
