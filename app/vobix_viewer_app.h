#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/vobix_user.h"
#include "notedb/vobix_database.h"
#include "platform/file_time.h"
#include "platform/files.h"

namespace vobix {

class LibraryLoader;
class MainWindow;
class MessageSink;
class ProfileStore;
class Registry;

// What the application object uses of the platform. The referenced objects
// outlive the application object.
struct AppPlatform {
  Registry& registry;
  ProfileStore& profile;
  LibraryLoader& libraries;
  MessageSink& messages;
};

// The viewer's state and its operations, independent of any window system.
class CVobixViewerApp {
 public:
  explicit CVobixViewerApp(AppPlatform platform);
  CVobixViewerApp(const CVobixViewerApp&) = delete;
  CVobixViewerApp& operator=(const CVobixViewerApp&) = delete;
  ~CVobixViewerApp();

  // Startup, the part before the main window exists: settings, discovery,
  // users and the first load. With a note file named by the user, that file
  // is loaded instead, without discovery or users (OpenNoteFile).
  void InitInstanceBeforeWindow(const std::string& noteFile = {});
  // Startup, the part after the main window is shown: at most one message.
  void InitInstanceAfterWindow();
  // Shutdown: frees notes and users and writes the settings. Returns the
  // message loop's exit code as given.
  int ExitInstance(int loopExitCode);

  // The change watch; returns whether more idle time is wanted (count == 0).
  //
  // A HotSync may rewrite the note file in place, with pauses, so a change
  // is acted on only once the file has settled: its last-write time and size
  // unchanged, with no change notification, for the settle interval. A load
  // during which the file moved again is dropped (nothing of it is shown or
  // said) and the file is waited for once more. A note file that is missing
  // is waited for silently; one that is no regular file is reported once per
  // change of what is at the path, never once per idle call. A file that
  // another process holds without sharing (a HotSync writing it) is busy:
  // the notes on show stay, nothing is said, and the load is tried again
  // every kBusyRetryMs until the file is let go.
  bool OnIdle(long count);

  // The settle interval in milliseconds (0: act on a change at once); read
  // from the settings at startup (section "Watch", entry "SettleMs").
  void SetSettleInterval(int ms) { m_nSettleMs = ms < 0 ? 0 : ms; }
  [[nodiscard]] int GetSettleInterval() const { return m_nSettleMs; }
  // The monotonic clock the settling is timed by, in milliseconds; tests give
  // their own. The default is std::chrono::steady_clock.
  void SetClock(std::function<std::int64_t()> nowMs);
  // A notification that the current note file or its folder changed. A
  // change waiting to settle starts its interval again only when the note
  // file itself moved on (its time, its size, or another file at its name);
  // other files written into the folder change nothing.
  void NoteFileTouched();
  // How long until the watch wants an idle call again (a change is waiting
  // to settle), in milliseconds; -1 when it waits for nothing.
  [[nodiscard]] int MsUntilNextCheck() const;
  // Whether the current note file was missing or no regular file at the
  // last check: the caller then keeps waking the loop now and then.
  [[nodiscard]] bool CurrentFileAbsent() const { return m_bCurrentFileAbsent; }
  // Whether a change to the current note file has waited for kBusyShownMs or
  // more because another process holds the file: the window says so.
  [[nodiscard]] bool IsNoteFileBusy() const;

  // The main window repainted after a reload by the change watch; may be null.
  void SetMainWindow(MainWindow* window) { m_pMainWnd = window; }

  // Shows a note file the user named (on the command line or by a drop)
  // rather than a synced one: the users are let go, the file becomes the
  // current note file and is loaded, and the change watch follows it from
  // then on. A file that cannot be opened gets the store's own message.
  void OpenNoteFile(std::string path);
  // True once a note file the user named is shown.
  [[nodiscard]] bool IsOpenedDirectly() const { return m_bOpenedDirectly; }

  [[nodiscard]] std::string GetCurrentFile() const { return m_strCurrentFile; }
  void SetCurrentFile(std::string path) { m_strCurrentFile = std::move(path); }

  // Sync location discovery: reads the four registry values; false when one
  // of them is missing. The values read stay readable below.
  bool FindSyncLocation();
  void SetLastSyncPath(std::string v) { m_strLastSyncPath = std::move(v); }
  void SetViewerHomePath(std::string v) { m_strViewerHomePath = std::move(v); }
  void SetVobixDirectory(std::string v) { m_strVobixDirectory = std::move(v); }
  void SetVobixFile(std::string v) { m_strVobixFile = std::move(v); }
  [[nodiscard]] const std::string& GetLastSyncPath() const { return m_strLastSyncPath; }
  [[nodiscard]] const std::string& GetViewerHomePath() const { return m_strViewerHomePath; }
  [[nodiscard]] const std::string& GetVobixDirectory() const { return m_strVobixDirectory; }
  [[nodiscard]] const std::string& GetVobixFile() const { return m_strVobixFile; }
  // Whether the last discovery found the sync location (or a note file was
  // named): the view draws nothing while it is false.
  [[nodiscard]] bool IsFound() const { return m_bFound; }

  void EnumerateUsers();
  void RemoveAllUsers();
  // The handheld users whose note file exists, in the library's order.
  [[nodiscard]] const std::vector<std::unique_ptr<CVobixUser>>& Users() const { return m_users; }
  // The user at index, or null when index is outside the list.
  [[nodiscard]] CVobixUser* GetUser(int index) const;

  // The window size settings: read at startup, written at exit, and set by
  // the window while the user drags its border.
  [[nodiscard]] int WindowWidth() const { return m_nWidth; }
  [[nodiscard]] int WindowHeight() const { return m_nHeight; }
  void SetWindowSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
  }

  // ---- The notes on show ----------------------------------------------------

  // The note on show, or null when there is none: the one place that holds
  // the current index against the store.
  [[nodiscard]] CVobixNote* CurrentNote() const;
  // The note at index in the store (from 0), or null outside it.
  [[nodiscard]] CVobixNote* NoteAt(int index) const;
  // Its index in the store, counted from 0; -1 when no note is selected.
  [[nodiscard]] int CurrentNoteIndex() const { return m_nCurrentNote; }
  // The record id of the note last selected; selecting none leaves it.
  [[nodiscard]] std::int32_t CurrentRecordId() const { return m_nCurrentRecordId; }
  [[nodiscard]] int NoteCount() const { return static_cast<int>(m_database.m_notes.size()); }
  // The notes of the current file, for a job over all of them (Export All
  // Notes); read only.
  [[nodiscard]] const CVobixDatabase& Notes() const { return m_database; }
  // The status of the last load (LOAD_OK and the others).
  [[nodiscard]] int Status() const { return m_database.m_nStatus; }

  // ---- Commands ------------------------------------------------------------

  void SelectNote(int index);
  bool SelectNoteByRecordId(std::int32_t recordId);
  // Clears the store, loads the current file and selects its first note (or
  // none); an unopenable file gets the store's own message.
  void ReloadNotes();
  [[nodiscard]] FILETIME GetRecordedFileTime() const { return m_ftLastWrite; }

  // The note commands: First and Prev move only from a note after the first,
  // Next and Last only to a note that exists after the current one.
  enum class NoteStep { kFirst, kPrev, kNext, kLast };
  // Selects the note the step leads to; false, selecting nothing, where the
  // step cannot move.
  bool StepNote(NoteStep step);
  // Whether the step's command is enabled: there are notes and the step has
  // somewhere to go.
  [[nodiscard]] bool CanStep(NoteStep step) const;

  // The user switch: the user at index in Users() becomes the one shown,
  // from their first note, and a load status other than fine is shown. After
  // a file the user chose, this goes back to the synced notes.
  // False, changing nothing, for an index outside the list.
  bool SwitchToUser(int index);
  // A note file the user chose in the window (File > Open, Open Recent, a
  // drop). It is loaded aside first: only a file that holds notes takes the
  // place of the notes on show, and is then shown and watched as OpenNoteFile
  // does (with a load status other than fine shown), except that the synced
  // users stay listed: switching to one goes back to their notes. A file that does not
  // open, or holds no notes, is said in one message naming it, and what was
  // on show stays.
  enum class ChosenFile { kShown, kCannotOpen, kNoNotes };
  ChosenFile ShowChosenFile(const std::string& path);

  [[nodiscard]] MessageSink& Messages() const { return platform_.messages; }

  // ---- Loads read off the window's thread (app/loaded_aside.cpp) -----------

  // Startup with a note file named by the user whose reading is left to the
  // window: the settings are read and the file becomes the current note
  // file as OpenNoteFile makes it, but nothing is read yet.
  void InitInstanceNamedFileUnread(const std::string& noteFile);
  // Takes in what was read of the current (named) note file elsewhere,
  // exactly as OpenNoteFile's own load would have: the store, the selection,
  // the recorded time and what the load says. Null `notes`: the reading was
  // given up (Cancel); nothing is shown, and the file as it is now counts as
  // seen, so that only a later change of it is loaded.
  void TakeNamedFileLoad(std::unique_ptr<CVobixDatabase> notes, const LoadResult& loaded);
  // ShowChosenFile with its file read elsewhere into `fresh`.
  ChosenFile ShowChosenFileLoaded(const std::string& path, CVobixDatabase fresh, const LoadResult& loaded);
  // Startup without a named file, as InitInstanceBeforeWindow: settings,
  // discovery, users and the first load, except that the current user's note
  // file, when it opens and `readAside` says so of its path, is not read yet:
  // true then (nothing is said, and the change watch waits for the reading),
  // false when everything was done here.
  bool InitInstanceSyncedUnread(const std::function<bool(const std::string&)>& readAside);
  // Takes in what was read elsewhere of the current synced note file left
  // unread at startup, exactly as ReloadNotes would have. Null `notes`: given
  // up (Cancel), as for TakeNamedFileLoad.
  void TakeSyncedFileLoad(std::unique_ptr<CVobixDatabase> notes, const LoadResult& loaded);
  // How the change watch reads the current note file where `wanted` says so
  // of its path (a slow file, read off the window's thread): `read` fills the
  // store and returns what the load says, or nullopt when the reading was
  // given up (Cancel): the notes on show stay, and the file as it settled
  // counts as seen, so that only a later change of it is loaded. Without one,
  // the watch reads every file itself.
  struct WatchReader {
    std::function<bool(const std::string&)> wanted;
    std::function<std::optional<LoadResult>(CVobixDatabase&, const std::string&)> read;
  };
  void SetWatchReader(WatchReader reader) { m_watchReader = std::move(reader); }
  // SwitchToUser with the user's note file read elsewhere. Null `notes`
  // (Cancel) or an index outside the list: false, and nothing changes.
  bool SwitchToUserLoaded(int index, std::unique_ptr<CVobixDatabase> notes, const LoadResult& loaded);

  static constexpr int kDefaultWidth = 341;
  static constexpr int kDefaultHeight = 345;
  // Longer than the pauses of a HotSync that writes its file in parts.
  static constexpr int kDefaultSettleMs = 800;
  // How often the watch tries again to load a file held by another, and how
  // long it tries before the window says the file is busy.
  static constexpr int kBusyRetryMs = 100;
  static constexpr int kBusyShownMs = 3000;

 private:
  // Tests reach the state directly through this; it is defined in the tests.
  friend struct CVobixViewerAppTestAccess;

  // Shows the load status when it is not fine; true when it did.
  bool ReportLoadStatus();
  // Clears the store, loads the current file and selects its first note (or
  // none), saying nothing: ReloadNotes without its messages.
  LoadResult LoadCurrentFile();
  // Loads the current file as one the user chose: what went wrong is said.
  void LoadChosenFile();
  // What a load of a file the user chose says: why it did not open, on a
  // line of its own, or what the load found wrong.
  void SayChosenFileLoad(const LoadResult& loaded);
  // The bookkeeping after the current file was loaded into the store: the
  // recorded time, the selection, and what did not open or was busy.
  void RecordCurrentFileLoad(const LoadResult& loaded);
  // Puts `notes`, read elsewhere of the current file, in place of the store.
  void TakeReadElsewhere(std::unique_ptr<CVobixDatabase> notes, const LoadResult& loaded);
  // The current file as it is now counts as seen, with nothing read of it.
  void SeeCurrentFileUnread();
  // The window size and settle settings, read at startup.
  void ReadStartupSettings();
  // Makes path the current note file of its own, as OpenNoteFile does,
  // without loading it.
  void TakeNamedFile(std::string path);
  // Appends a user unless one with the same name and path is listed already.
  void AddUser(const std::string& name, const std::string& path);
  // Whether what the watch found at the current file's path is a change to
  // act on once it has settled.
  [[nodiscard]] bool IsChange(const FileProbe& probe) const;
  // The watching idle call: a reload, the window repainted and then what
  // there is to say; false when nothing was reloaded.
  bool WatchCurrentFile();
  // Loads the current file aside and takes it into the store only when the
  // file was still `settled` after the load; its messages go into *said.
  // Changes nothing when the load raced a write (kMoved) or another process
  // held the file (kBusy).
  // kGivenUp: the watch's reader gave the reading up (WatchReader).
  enum class Reload { kTaken, kMoved, kBusy, kGivenUp };
  Reload ReloadIfStill(const FileProbe& settled, std::vector<std::string>* said);
  // Repaints the main window, then shows the messages.
  void RepaintThenShow(const std::vector<std::string>& said);
  [[nodiscard]] std::int64_t Now() const;
  // Loads path into db, waiting up to busyWaitMs for a file held by another
  // (the store's Load; tests put another in its place through m_load).
  LoadResult LoadInto(CVobixDatabase& db, const std::string& path, int busyWaitMs);

  // A change seen by the watch and waiting to settle.
  struct PendingChange {
    std::string path;
    FileProbe probe;
    std::int64_t since = 0;
    // Not before this time: the file was busy at the last try.
    std::int64_t retryAt = 0;
  };

  CVobixDatabase m_database;
  std::vector<std::unique_ptr<CVobixUser>> m_users;
  int m_nCurrentNote = 0;
  std::int32_t m_nCurrentRecordId = 0;
  std::string m_strLastSyncPath;
  std::string m_strViewerHomePath;
  std::string m_strVobixDirectory;
  std::string m_strVobixFile;
  std::string m_strCurrentFile;
  FILETIME m_ftLastWrite;
  bool m_bFound = false;
  int m_nWidth = kDefaultWidth;
  int m_nHeight = kDefaultHeight;

  AppPlatform platform_;
  MainWindow* m_pMainWnd = nullptr;
  bool m_bOpenedDirectly = false;
  // A file named at startup that opened but held no notes: said once the
  // window is up.
  bool m_bNamedFileEmpty = false;
  // Name and path of each listed user, for the check in AddUser.
  std::unordered_set<std::string> m_userKeys;
  int m_nSettleMs = kDefaultSettleMs;
  std::function<std::int64_t()> m_clock;
  std::function<LoadResult(CVobixDatabase&, const std::string&, int)> m_load;
  std::optional<PendingChange> m_pending;
  // What was at the current file's path at the last load that could not
  // open it: that same object is not reported again.
  FileProbe m_failedProbe;
  // The last load could not open the current file: the next regular file at
  // its path is loaded whatever its last-write time.
  bool m_bOpenFailed = false;
  bool m_bCurrentFileAbsent = false;
  // Since when the loads of a change have found the file held by another.
  std::optional<std::int64_t> m_busySince;
  WatchReader m_watchReader;
};

}  // namespace vobix
