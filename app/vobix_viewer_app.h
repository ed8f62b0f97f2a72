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
#include "platform/posix_file.h"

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
  // change of what is at the path, never once per idle call.
  bool OnIdle(long count);

  // The settle interval in milliseconds (0: act on a change at once); read
  // from the settings at startup (section "Watch", entry "SettleMs").
  void SetSettleInterval(int ms) { m_nSettleMs = ms < 0 ? 0 : ms; }
  [[nodiscard]] int GetSettleInterval() const { return m_nSettleMs; }
  // The monotonic clock the settling is timed by, in milliseconds; tests give
  // their own. The default is std::chrono::steady_clock.
  void SetClock(std::function<std::int64_t()> nowMs);
  // A notification that the current note file or its folder changed: a
  // change waiting to settle starts its interval again.
  void NoteFileTouched();
  // How long until the watch wants an idle call again (a change is waiting
  // to settle), in milliseconds; -1 when it waits for nothing.
  [[nodiscard]] int MsUntilNextCheck() const;
  // Whether the current note file was missing or no regular file at the
  // last check: the caller then keeps waking the loop now and then.
  [[nodiscard]] bool CurrentFileAbsent() const { return m_bCurrentFileAbsent; }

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

  bool FindSyncLocation();
  void SetLastSyncPath(std::string v) { m_strLastSyncPath = std::move(v); }
  void SetViewerHomePath(std::string v) { m_strViewerHomePath = std::move(v); }
  void SetVobixDirectory(std::string v) { m_strVobixDirectory = std::move(v); }
  void SetVobixFile(std::string v) { m_strVobixFile = std::move(v); }

  void EnumerateUsers();
  void RemoveAllUsers();
  // The user at index, or null when index is outside the list.
  [[nodiscard]] CVobixUser* GetUser(int index) const;

  void SelectNote(int index);
  bool SelectNoteByRecordId(std::int32_t recordId);
  void ReloadNotes();
  [[nodiscard]] FILETIME GetRecordedFileTime() const { return m_ftLastWrite; }

  // The note on show, or null.
  [[nodiscard]] CVobixNote* CurrentNote() const;
  [[nodiscard]] int NoteCount() const { return static_cast<int>(m_database.m_notes.size()); }

  [[nodiscard]] MessageSink& Messages() const { return platform_.messages; }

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

  static constexpr int kDefaultWidth = 341;
  static constexpr int kDefaultHeight = 345;
  // Longer than the pauses of a HotSync that writes its file in parts.
  static constexpr int kDefaultSettleMs = 800;

 private:
  // Appends a user unless one with the same name and path is listed already.
  void AddUser(const std::string& name, const std::string& path);
  // The watching idle call: false when nothing was reloaded.
  bool WatchCurrentFile();
  // Loads the current file aside and takes it into the store only when the
  // file was still `settled` after the load; its messages are shown then.
  // Returns false, changing nothing, when the load raced a write.
  bool ReloadIfStill(const FileProbe& settled);
  [[nodiscard]] std::int64_t Now() const;

  // A change seen by the watch and waiting to settle.
  struct PendingChange {
    std::string path;
    FileProbe probe;
    std::int64_t since = 0;
  };

  AppPlatform platform_;
  MainWindow* m_pMainWnd = nullptr;
  bool m_bOpenedDirectly = false;
  // Name and path of each listed user, for the check in AddUser.
  std::unordered_set<std::string> m_userKeys;
  int m_nSettleMs = kDefaultSettleMs;
  std::function<std::int64_t()> m_clock;
  std::optional<PendingChange> m_pending;
  // What was at the current file's path at the last load that could not
  // open it: that same object is not reported again.
  FileProbe m_failedProbe;
  bool m_bCurrentFileAbsent = false;
};

}  // namespace vobix
