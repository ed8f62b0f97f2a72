// The application object's side of loads whose reading runs off the window's
// thread: the startup of a named file, its reading left for later, and the
// taking in of what was read.

#include "app/app_strings.h"
#include "app/outcome_messages.h"
#include "app/vobix_viewer_app.h"
#include "platform/message_sink.h"
#include "platform/profile_store.h"

namespace vobix {

void CVobixViewerApp::InitInstanceNamedFileUnread(const std::string& noteFile) {
  ReadStartupSettings();
  RemoveAllUsers();
  TakeNamedFile(noteFile);
  SeeCurrentFileUnread();
}

void CVobixViewerApp::SeeCurrentFileUnread() {
  m_database.Clear();
  SelectNote(-1);
  // Seen as it is now: the change watch waits for the reading.
  const FileProbe probe = ProbeFile(m_strCurrentFile);
  if (probe.kind == FileKind::kRegular) m_ftLastWrite = probe.lastWrite;
  m_bOpenFailed = false;
  m_failedProbe = FileProbe{};
  m_busySince.reset();
}

bool CVobixViewerApp::InitInstanceSyncedUnread(const std::function<bool(const std::string&)>& readAside) {
  ReadStartupSettings();
  m_bFound = FindSyncLocation();
  if (!m_bFound) return false;
  EnumerateUsers();
  // Only the reading is left: a file that does not open is said now, before
  // any window exists, by the load here.
  if (m_strCurrentFile.empty() || ProbeFile(m_strCurrentFile).kind != FileKind::kRegular ||
      !readAside(m_strCurrentFile)) {
    ReloadNotes();
    return false;
  }
  SeeCurrentFileUnread();
  return true;
}

void CVobixViewerApp::TakeReadElsewhere(std::unique_ptr<CVobixDatabase> notes, const LoadResult& loaded) {
  m_database.Clear();
  m_database = std::move(*notes);
  m_busySince.reset();
  RecordCurrentFileLoad(loaded);
}

void CVobixViewerApp::TakeSyncedFileLoad(std::unique_ptr<CVobixDatabase> notes, const LoadResult& loaded) {
  m_pending.reset();
  if (!notes) {
    // Given up: the file as it is now counts as seen.
    const FileProbe probe = ProbeFile(m_strCurrentFile);
    if (probe.kind == FileKind::kRegular) m_ftLastWrite = probe.lastWrite;
    m_bOpenFailed = probe.kind != FileKind::kRegular;
    return;
  }
  TakeReadElsewhere(std::move(notes), loaded);
  // As ReloadNotes: a file still held by another is not said.
  if (loaded.failure == LoadResult::Failure::kBusy) return;
  ShowLoadMessages(m_strCurrentFile, loaded, platform_.messages);
}

bool CVobixViewerApp::SwitchToUserLoaded(int index, std::unique_ptr<CVobixDatabase> notes,
                                         const LoadResult& loaded) {
  const CVobixUser* user = GetUser(index);
  if (user == nullptr || !notes) return false;
  // As SwitchToUser, with the file read already.
  m_bOpenedDirectly = false;
  SetCurrentFile(user->GetFilePath());
  TakeReadElsewhere(std::move(notes), loaded);
  SayChosenFileLoad(loaded);
  ReportLoadStatus();
  return true;
}

void CVobixViewerApp::TakeNamedFileLoad(std::unique_ptr<CVobixDatabase> notes, const LoadResult& loaded) {
  m_failedProbe = FileProbe{};
  m_pending.reset();
  if (!notes) {
    // Given up: the file as it is now counts as seen.
    const FileProbe probe = ProbeFile(m_strCurrentFile);
    if (probe.kind == FileKind::kRegular) m_ftLastWrite = probe.lastWrite;
    m_bOpenFailed = probe.kind != FileKind::kRegular;
    m_bNamedFileEmpty = false;
    return;
  }
  m_database.Clear();
  m_database = std::move(*notes);
  if (loaded.lastWrite) m_ftLastWrite = *loaded.lastWrite;
  SelectNote(loaded.added && NoteCount() > 0 ? 0 : -1);
  m_bOpenFailed = !loaded.lastWrite;
  if (!loaded.added && !loaded.lastWrite) {
    const FileProbe probe = ProbeFile(m_strCurrentFile);
    if (probe.kind != FileKind::kRegular) m_failedProbe = probe;
  }
  if (!loaded.opened()) {
    platform_.messages.Show(CannotOpenNamedFile(m_strCurrentFile, loaded));
  } else {
    ShowLoadMessages(m_strCurrentFile, loaded, platform_.messages);
  }
  m_bNamedFileEmpty = !m_bOpenFailed && NoteCount() == 0;
}

}  // namespace vobix
