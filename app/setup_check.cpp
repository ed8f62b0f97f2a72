/*
 * Writes a text report on whether the viewer would find and show notes, and returns 0 if so and 1
 * if not. CheckSetup follows the steps of a startup: the settings file or registry keys, the four
 * values, the sync location, the install-aide library with its users, and last the first file
 * shown. The Describe functions add their lines and hints to one shared Report, while a
 * CVobixViewerApp made for the check does the discovery itself. The order counts, because the
 * library can name its source of users only after the app has enumerated them. A note file named
 * by the caller skips all this and is checked alone.
 */
#include "app/setup_check.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/app_strings.h"
#include "app/outcome_messages.h"
#include "app/vobix_viewer_app.h"
#include "notedb/load_status.h"
#include "platform/instaide/instaide.h"
#include "platform/library_loader.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/files.h"
#include "platform/profile_store.h"
#include "platform/registry.h"
#include "platform/terminal_text.h"

namespace vobix {
namespace {

// The report, one finding a line. Paths, names and values come from files
// the user wrote: every byte of them that is no printable UTF-8 is shown
// escaped, as vobix-export shows paths, so that no byte can cut a line short
// or end the report.
class Report {
 public:
  // The string is borrowed and must outlive the Report. Lines are appended to it, so CheckSetup
  // clears it beforehand.
  Report(std::string* out, SetupCheckSystem system) : out_(out), windows_(system == SetupCheckSystem::kWindowsRegistry) {}
  // Whether the settings are the Windows registry's: the words and the ways
  // to mend things are Windows's.
  [[nodiscard]] bool windows() const { return windows_; }
  // The line feed is added after the escaping, so that it stays a real one and ends the line.
  void Line(const std::string& text) { *out_ += EscapeForTerminal(text) + "\n"; }
  void Hint(const std::string& text) {
    *out_ += "  hint: " + EscapeForTerminal(text) + "\n";
    ++hints_;
  }
  [[nodiscard]] int hints() const { return hints_; }

 private:
  std::string* out_;
  bool windows_;
  int hints_ = 0;
};

constexpr std::string_view kHklm = "HKEY_LOCAL_MACHINE\\";

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The windows flag changes only the wording for a missing file; the other kinds read the same on
// both systems.
std::string KindText(const FileProbe& probe, bool windows = false) {
  switch (probe.kind) {
    case FileKind::kMissing: return windows ? "not found" : "does not exist";
    case FileKind::kRegular: return "exists and opens";
    case FileKind::kNotRegular: return "exists but is not a regular file (a folder, FIFO or device)";
    case FileKind::kUnreadable: return "exists but cannot be opened for reading";
  }
  // Reached only by a value outside the enumerators.
  return {};
}

std::string StatusText(int status) {
  switch (status) {
    case LOAD_OK: return "fine";
    case LOAD_TOO_OLD: return "too old";
    case LOAD_DAMAGED: return "damaged";
    case LOAD_UNRECOGNISED: return "unrecognised";
  }
  // A status without a word of its own is shown as its number, so that the report still tells it
  // apart.
  return std::to_string(status);
}

// The settings file: every place looked at, and which one is read.
void DescribeSettingsFile(const SetupCheckPlatform& platform, Report& r) {
  r.Line("Settings file (the registry stand-in):");
  if (platform.registryCandidates.empty()) r.Line("  no place to look at ($HOME is not set)");
  // The places are tried in the order given, and the first whose file can be read ends the search.
  // Later ones are still listed, as "not looked at", so that the user sees why a file there has no
  // effect.
  bool found = false;
  for (const std::string& path : platform.registryCandidates) {
    const std::string why = platform.registryNamedByEnvironment ? " (named by VOBIX_REGISTRY_FILE)" : "";
    if (found) {
      r.Line("  not looked at: " + path);
      continue;
    }
    std::vector<std::uint8_t> bytes;
    const ReadFileResult result = ReadRegularFile(path, kMaxRegFileBytes, &bytes);
    if (result == ReadFileResult::kOk) {
      r.Line("  read: " + path + why + ", the first place that holds a file");
      found = true;
      continue;
    }
    // The probe only supplies the wording. A file over the limit needs its own text, since the
    // probe would say that it exists and opens.
    const FileProbe probe = ProbeFile(path);
    r.Line("  looked at: " + path + why + ": " +
           (result == ReadFileResult::kTooLarge ? std::string("larger than 16 MiB, so it holds no keys")
                                                : KindText(probe)));
    if (probe.kind == FileKind::kNotRegular) r.Hint(path + " must be a regular file.");
  }
  if (!found) r.Hint("write the settings file; the manual page shows one (man vobix-viewer, EXAMPLES).");
}

// The Windows registry: the two keys, and the views each was found in.
void DescribeRegistryKeys(Registry& registry, Report& r) {
  r.Line("Registry: HKEY_LOCAL_MACHINE, each value looked for in the 64-bit view, then in the 32-bit view");
  for (const std::string_view path : {kViewerKeyPath, kHandheldAppKeyPath}) {
    const auto key = registry.OpenKey(path);
    // An empty Where() means that the key has no view to name; the parentheses are then left out.
    const std::string where = key ? key->Where() : std::string();
    r.Line("  key " + std::string(kHklm) + std::string(path) + ": " +
           (key ? "found" + (where.empty() ? std::string() : " (" + where + ")") : std::string("not found in either view")));
  }
}

// How to mend a value that is missing, the Windows way.
void HintMissingWindowsValue(std::string_view name, Report& r) {
  // The home path has a hint of its own because it comes from another installer and sits under
  // another key than the other three values.
  if (name == kValueViewerHomePath) {
    r.Hint("VobixViewerHomePath is written by the viewer's installer: install the viewer again, or add the "
           "string value with regedit under " + std::string(kHklm) + std::string(kViewerKeyPath) +
           ": the viewer's folder, ending with \\.");
    return;
  }
  r.Hint(std::string(name) + " is written by the Vobix! desktop software when it is installed and at each "
         "HotSync: run a HotSync, or add the string value with regedit under " + std::string(kHklm) +
         std::string(kHandheldAppKeyPath) + " (32-bit programs see it under " + std::string(kHklm) +
         "SOFTWARE\\WOW6432Node\\Tarnwick\\Vobix!).");
}

// Holds views only; the texts they point to must outlive the row.
struct ValueRow {
  std::string_view name;
  std::string_view key;
};

// Each of the four values, read as discovery reads it, with its length when
// it does not fit.
void DescribeValues(Registry& registry, Report& r) {
  r.Line("Values:");
  // Three of the values sit under the handheld application's key, and only the home path under the
  // viewer's own.
  const std::array<ValueRow, 4> rows{{{kValueLastSyncPath, kHandheldAppKeyPath},
                                      {kValueViewerHomePath, kViewerKeyPath},
                                      {kValueVobixDirectory, kHandheldAppKeyPath},
                                      {kValueVobixFile, kHandheldAppKeyPath}}};
  for (const ValueRow& row : rows) {
    const std::string label = "  " + std::string(row.name) + ": ";
    // The key is opened anew for each row, so a key that is absent is reported for every value it
    // should hold.
    const auto key = registry.OpenKey(row.key);
    if (!key) {
      if (r.windows()) {
        r.Line(label + "missing (no key " + std::string(kHklm) + std::string(row.key) + " in either view)");
        HintMissingWindowsValue(row.name, r);
      } else {
        r.Line(label + "missing (no key [HKEY_LOCAL_MACHINE\\" + std::string(row.key) + "])");
      }
      continue;
    }
    // size goes in as the room in the buffer and, when the value does not fit, comes back as the
    // length needed. The branch after a failed query relies on that.
    std::array<char, 256> buffer{};
    std::uint32_t size = buffer.size();
    if (key->QueryValue(row.name, buffer.data(), &size)) {
      // Ends the text whatever the query wrote, as the buffer is read as a C string next.
      buffer.back() = '\0';
      const std::string where = key->WhereValue(row.name);
      r.Line(label + Quoted(buffer.data()) +
             (r.windows() ? " (" + std::string(kHklm) + std::string(row.key) +
                                (where.empty() ? std::string() : ", " + where) + ")"
                          : std::string()));
      continue;
    }
    // A failed query means either missing or too long, and a second one with enough room tells
    // them apart. For a value of 300 characters size comes back as 301 with the terminator, the
    // larger query succeeds, and the report says 300 bytes. When the size asks for no more room,
    // one byte is allocated and the second query is not made.
    std::vector<char> large(size > buffer.size() ? size : 1);
    std::uint32_t largeSize = static_cast<std::uint32_t>(large.size());
    if (size > buffer.size() && key->QueryValue(row.name, large.data(), &largeSize)) {
      r.Line(label + "too long (" + std::to_string(largeSize - 1) + " bytes)");
      r.Hint(std::string(row.name) + " must be shorter than 256 bytes; the viewer treats it as missing.");
    } else if (r.windows()) {
      r.Line(label + "missing (not in " + std::string(kHklm) + std::string(row.key) + " in either view)");
      HintMissingWindowsValue(row.name, r);
    } else {
      r.Line(label + "missing");
    }
  }
}

// The users file is read as UTF-8. Another encoding gets its own hint;
// false when the lines cannot be told apart at all (UTF-16 and UTF-32 put
// zero bytes between the characters).
bool DescribeUsersFileEncoding(std::string_view text, Report& r) {
  // A byte order mark gives the wide encodings away, and so does a zero byte when there is no
  // mark: in UTF-16 the letter A is the byte 0x41 beside a zero byte.
  const bool wide = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
                    text.find('\0') != std::string_view::npos;
  if (wide) {
    r.Hint(r.windows() ? "the users file is saved as UTF-16 (Unicode), but it is read as UTF-8: open it in "
                         "Notepad and save it with Save As, Encoding UTF-8."
                       : "the users file is saved as UTF-16 (or UTF-32), but it is read as UTF-8: save it as "
                         "UTF-8, e.g. with iconv -f UTF-16 -t UTF-8.");
    return false;
  }
  // This case only earns a hint and the caller goes on. Latin-1 and the Windows code pages keep
  // tab and line feed at their ASCII values, so the lines can still be checked.
  if (!IsUtf8(text)) {
    r.Hint(r.windows() ? "the users file is not UTF-8 (perhaps the Windows code page, ANSI), but it is read "
                         "as UTF-8: open it in Notepad and save it with Save As, Encoding UTF-8."
                       : "the users file is not UTF-8 (perhaps Latin-1 or a Windows code page), but it is read "
                         "as UTF-8: save it as UTF-8, e.g. with iconv -f LATIN1 -t UTF-8.");
  }
  return true;
}

// Declared ahead because DescribeUserSource calls it and stands before its definition.
void DescribeUsersFile(const std::string& path, Report& r);

// The source of the users that the viewer's own library used: its users
// file, or the HotSync folder when there is none, or nothing.
void DescribeUserSource(LoadedLibrary& library, const CVobixViewerApp& app, Report& r) {
  // Both functions are looked up by name and may be null, as a library under this file name need
  // not export them. Each is checked before it is called.
  const auto usersFile =
      reinterpret_cast<InstAideUsersFileFn>(library.GetProcAddress("InstAideUsersFile"));
  const auto userSource =
      reinterpret_cast<InstAideUserSourceFn>(library.GetProcAddress("InstAideUserSource"));
  if (usersFile == nullptr) return;  // another install-aide library
  // Filled with zeros, so the path reads as empty if the library writes nothing into it.
  std::array<char, 4096> path{};
  std::uint32_t size = path.size();
  usersFile(path.data(), &size);
  path.back() = '\0';
  // A users file settles the source, so the HotSync folder is not mentioned when there is one.
  if (path[0] != '\0') {
    r.Line("Source of users: the users file");
    DescribeUsersFile(path.data(), r);
    return;
  }
  r.Line(r.windows() ? "Users file: none found (looked for %VOBIX_INSTAIDE_USERS%, then "
                       "%APPDATA%\\Tarnwick\\InstAide.users, then InstAide.users beside InstAide.dll)"
                     : "Users file: none found (looked for $VOBIX_INSTAIDE_USERS, then "
                       "$XDG_CONFIG_HOME/Tarnwick/InstAide.users, then InstAide.users beside InstAide.dll)");
  std::array<char, 4096> folder{};
  size = folder.size();
  // A library that does not export InstAideUserSource is reported as having no source.
  const std::int32_t source = userSource != nullptr ? userSource(folder.data(), &size) : INSTAIDE_SOURCE_NONE;
  folder.back() = '\0';
  const std::string sep(1, PathSeparator());
  // The note file's place below a user's folder, the same for every user; both messages below show
  // it.
  const std::string noteFile = app.GetVobixDirectory() + sep + app.GetVobixFile();
  if (source == INSTAIDE_SOURCE_HOTSYNC_FOLDER) {
    r.Line("Source of users: the HotSync folder " + std::string(folder.data()) + " (each folder in it that "
           "holds " + noteFile + " is a user of that name)");
    return;
  }
  r.Line("Source of users: none (no users file, and LastSyncPath names no note file in a HotSync "
         "folder: <HotSync folder>" + sep + "<user>" + sep + noteFile + ")");
  r.Line("  without a source no users are listed and the last synchronised file is shown");
  r.Hint(r.windows() ? "write a users file %APPDATA%\\Tarnwick\\InstAide.users with Notepad, saved as UTF-8: "
                       "one line per handheld user, the name, a tab, the user's folder."
                     : "write a users file: one line per handheld user, the name, a tab, the user's folder.");
}

void DescribeUsersFile(const std::string& path, Report& r) {
  r.Line("Users file: " + path);
  std::vector<std::uint8_t> bytes;
  // The limit, 64 << 20, is 64 MiB. For a file that is larger or cannot be read, the report gives
  // only the path.
  if (ReadRegularFile(path, std::size_t{64} << 20, &bytes) != ReadFileResult::kOk) return;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The UTF-8 byte order mark is dropped before the lines are looked at; left in place, it would
  // hide a '#' at the start of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (!DescribeUsersFileEncoding(text, r)) return;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before any line is skipped, so that the number in a hint matches the one an editor
    // shows.
    ++lineNumber;
    // Files with CRLF line ends leave a carriage return here; without this a blank line would not
    // count as empty and would be reported as lacking a tab.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#' || line.find('\t') != std::string_view::npos) continue;
    r.Hint("line " + std::to_string(lineNumber) + " of the users file has no tab and is skipped: " +
           Quoted(std::string(line)) + ". Put one tab between the name and the folder.");
  }
}

// A note file as the viewer would load it.
bool DescribeNoteFile(const std::string& path, Report& r, const std::string& indent) {
  const FileProbe probe = ProbeFile(path);
  r.Line(indent + "note file " + path + ": " + KindText(probe, r.windows()));
  // What a relative path names depends on the folder the program is started in, so it earns a hint
  // even when the file opens here.
  if (!path.empty() && !IsAbsolutePath(path)) r.Hint(Quoted(path) + " is a relative path; use a full path.");
  if (probe.kind == FileKind::kNotRegular) r.Hint(path + " must be a regular file.");
  if (probe.kind != FileKind::kRegular) return false;
  // Loaded into a store of its own, which goes away at the end and leaves the app's notes as they
  // are.
  CVobixDatabase db;
  const LoadResult loaded = db.Load(path);
  const std::size_t notes = db.m_notes.size();
  r.Line(indent + "  " + std::to_string(notes) + (notes == 1 ? " note" : " notes") + ", load status: " +
         StatusText(loaded.status));
  for (const std::string& text : LoadMessages(path, loaded)) r.Line(indent + "  message: " + text);
  // The notes decide, not the load status: a file reported as damaged still counts as showing
  // notes if any were read from it.
  return !db.m_notes.empty();
}

// The hints on the paths discovery read.
void DescribeLocationHints(const CVobixViewerApp& app, Report& r) {
  const std::string& home = app.GetViewerHomePath();
  // The file name is appended with nothing in between, so a home path of "C:\Viewer" leads to
  // "C:\ViewerInstAide.dll". An empty path is skipped, as back() needs at least one character.
  if (!home.empty() && !IsPathSeparator(home.back())) {
    const std::string sep = "\"" + std::string(1, PathSeparator()) + "\"";
    r.Hint("VobixViewerHomePath does not end with " + sep + ": \"InstAide.dll\" is appended directly, "
           "giving " + home + std::string(kInstAideFileName) + ". Add the trailing " + sep + ".");
  }
  if (!home.empty() && !IsAbsolutePath(home)) {
    r.Hint("VobixViewerHomePath is a relative path; only a full path is loaded.");
  }
  const std::string& last = app.GetLastSyncPath();
  if (!last.empty() && !IsAbsolutePath(last)) r.Hint("LastSyncPath is a relative path; use a full path.");
}

// The users as the enumeration sees them, with those it leaves out.
void DescribeUsers(LoadedLibrary& library, const CVobixViewerApp& app, Report& r) {
  const auto count = reinterpret_cast<PltGetUserCountFn>(library.GetProcAddress("PltGetUserCount"));
  const auto user = reinterpret_cast<PltGetUserFn>(library.GetProcAddress("PltGetUser"));
  const auto directory =
      reinterpret_cast<PltGetUserDirectoryFn>(library.GetProcAddress("PltGetUserDirectory"));
  // All three are needed to list a single user: the count, the name at an index, and the folder
  // for that name.
  if (count == nullptr || user == nullptr || directory == nullptr) {
    r.Line("  the library lacks PltGetUserCount, PltGetUser or PltGetUserDirectory");
    return;
  }
  const std::int32_t n = count();
  // A negative count is shown as 0, and the loop below then does not run.
  r.Line("Users: " + std::to_string(n < 0 ? 0 : n));
  for (std::int32_t i = 0; i < n; ++i) {
    std::array<char, 256> name{};
    std::array<char, 256> dir{};
    // size is both input and output, so it is set to the room available before each of the two
    // calls. The terminators set afterwards keep the later reads inside the arrays.
    std::uint32_t size = name.size();
    user(i, name.data(), &size);
    name.back() = '\0';
    size = dir.size();
    // The folder is asked for by name, not by index, and the name goes back in the library's own
    // bytes. TextFromLibrary is applied only to what is shown and to the path built below.
    directory(name.data(), dir.data(), &size);
    dir.back() = '\0';
    const std::string folder = TextFromLibrary(dir.data());
    r.Line("  " + Quoted(TextFromLibrary(name.data())) + ", folder " + folder);
    if (!folder.empty() && !IsAbsolutePath(folder)) r.Hint(Quoted(folder) + " is a relative path; use a full path.");
    const std::string path = folder + PathSeparator() + app.GetVobixDirectory() + PathSeparator() + app.GetVobixFile();
    // The result is left unused: a user without notes does not alter the outcome, which rests on
    // the first file shown.
    DescribeNoteFile(path, r, "    ");
  }
}

// The library, its users file and the users, as the enumeration at startup
// reads them; then the enumeration itself.
void DescribeLibraryAndUsers(LoadedLibrary* library, const std::string& libraryPath,
                             CVobixViewerApp& app, Report& r) {
  r.Line("Install-aide library: " + libraryPath + (library != nullptr ? ": loaded" : ": not loaded"));
  // The enumeration first: it tells the viewer's own library where the
  // HotSync folder is.
  app.EnumerateUsers();
  // A library that is not loaded is no reason to end the check, since the last synchronised file
  // can still be shown.
  if (library == nullptr) {
    r.Line("  without it no users are listed and the last synchronised file is shown");
    if (r.windows()) {
      r.Hint("InstAide.dll belongs in the folder VobixViewerHomePath names (the viewer's installer puts it "
             "there): install the viewer again.");
    }
  } else {
    DescribeUserSource(*library, app, r);
    DescribeUsers(*library, app, r);
  }
}

// A note file named on the command line: the viewer shows that file alone.
int CheckNamedFile(const std::string& path, Report& r) {
  r.Line("Note file named on the command line: " + path);
  r.Line(r.windows() ? "  the viewer shows this file alone; no registry values or users are looked for"
                      : "  the viewer shows this file alone; no settings file or users are looked for");
  // The note file alone decides here, so the same value words the result line and sets the return
  // value.
  const bool shows = DescribeNoteFile(path, r, "  ");
  r.Line(shows ? "Result: the viewer shows notes" : "Result: the viewer shows no notes");
  return shows ? 0 : 1;
}

}  // namespace

// Returns 0 when the viewer would show at least one note and 1 otherwise; hints do not change
// that. The report is emptied first and is filled on every path, also when the check ends early.
int CheckSetup(const SetupCheckPlatform& platform, std::string* report, const std::string& noteFile) {
  report->clear();
  Report r(report, platform.system);
  // Taken before any setting is read, because a named file is shown without them.
  if (!noteFile.empty()) return CheckNamedFile(noteFile, r);
  if (r.windows()) {
    DescribeRegistryKeys(platform.registry, r);
  } else {
    DescribeSettingsFile(platform, r);
  }
  DescribeValues(platform.registry, r);

  // The app works with a profile store and a message sink made for this check, so what it has to
  // say is collected and not shown to the user. They are declared before the app because it uses
  // them for as long as it lives.
  NullProfileStore profile;
  CollectingMessageSink messages;
  CVobixViewerApp app(AppPlatform{platform.registry, profile, platform.libraries, messages});
  // The check ends here because the library's path and the users' note files are built from these
  // values. DescribeValues has already said which of them is missing.
  if (!app.FindSyncLocation()) {
    r.Line("Result: the viewer shows no notes: without all four values it says that it has "
           "failed to find any notes");
    return 1;
  }
  DescribeLocationHints(app, r);
  // Joined without a separator, as the hint on the home path's ending explains, so the path
  // reported is the very one that is loaded.
  const std::string libraryPath = app.GetViewerHomePath() + std::string(kInstAideFileName);
  DescribeLibraryAndUsers(platform.libraries.LoadLibrary(libraryPath), libraryPath, app, r);

  // Read only after the enumeration, since the users found there bear on which file is shown
  // first.
  const std::string first = app.GetCurrentFile();
  if (first.empty()) {
    r.Line("First file shown: none (the install-aide library's first user has no note "
           "file, and no user's note file is LastSyncPath)");
    r.Line("Result: the viewer shows no notes");
    return 1;
  }
  r.Line("First file shown: " + first);
  // This file is loaded again even if it was listed under its user, as its notes alone decide the
  // result.
  const bool shows = DescribeNoteFile(first, r, "  ");
  r.Line(shows ? "Result: the viewer shows notes" : "Result: the viewer shows no notes");
  return shows ? 0 : 1;
}

}  // namespace vobix
