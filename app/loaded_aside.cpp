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
  m_nWidth = platform_.profile.GetProfileInt(kProfileSection, kEntryStartupX, kDefaultWidth);
  m_nHeight = platform_.profile.GetProfileInt(kProfileSection, kEntryStartupY, kDefaultHeight);
  SetSettleInterval(platform_.profile.GetProfileInt(kWatchSection, kEntrySettleMs, kDefaultSettleMs));
  RemoveAllUsers();
  TakeNamedFile(noteFile);
  m_database.Clear();
  SelectNote(-1);
  // Seen as it is now: the change watch waits for the reading.
  const FileProbe probe = ProbeFile(m_strCurrentFile);
  if (probe.kind == FileKind::kRegular) m_ftLastWrite = probe.lastWrite;
  m_bOpenFailed = false;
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
