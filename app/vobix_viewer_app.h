#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/vobix_user.h"
#include "notedb/vobix_database.h"
#include "platform/file_time.h"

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
  bool OnIdle(long count);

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

 private:
  // Appends a user unless one with the same name and path is listed already.
  void AddUser(const std::string& name, const std::string& path);

  AppPlatform platform_;
  MainWindow* m_pMainWnd = nullptr;
  bool m_bOpenedDirectly = false;
};

}  // namespace vobix
