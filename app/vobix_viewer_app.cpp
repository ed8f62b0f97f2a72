#include "app/vobix_viewer_app.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "app/app_strings.h"
#include "app/main_window.h"
#include "app/outcome_messages.h"
#include "platform/folders.h"
#include "platform/instaide/instaide.h"
#include "platform/library_loader.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/profile_store.h"
#include "platform/registry.h"

namespace vobix {
namespace {

// The buffer discovery reads each registry value into, and the install-aide
// library's name and directory buffers: 256 bytes each, zero included.
constexpr std::uint32_t kValueBufferSize = 256;

// Reads one value into a 256-byte buffer, as a zero-terminated string.
bool ReadValue(RegistryKey& key, std::string_view name, std::string* out) {
  std::array<char, kValueBufferSize> buffer{};
  std::uint32_t size = kValueBufferSize;
  if (!key.QueryValue(name, buffer.data(), &size)) return false;
  buffer.back() = '\0';
  *out = buffer.data();
  return true;
}

}  // namespace

CVobixViewerApp::CVobixViewerApp(AppPlatform platform) : platform_(platform) {}

CVobixViewerApp::~CVobixViewerApp() {
  // ExitInstance has normally emptied both; this keeps the last-to-first
  // order when it did not run.
  m_database.Clear();
  RemoveAllUsers();
}

void CVobixViewerApp::ReadStartupSettings() {
  m_nWidth = platform_.profile.GetProfileInt(kProfileSection, kEntryStartupX, kDefaultWidth);
  m_nHeight = platform_.profile.GetProfileInt(kProfileSection, kEntryStartupY, kDefaultHeight);
  SetSettleInterval(
      platform_.profile.GetProfileInt(kWatchSection, kEntrySettleMs, kDefaultSettleMs));
}

void CVobixViewerApp::InitInstanceBeforeWindow(const std::string& noteFile) {
  ReadStartupSettings();
  if (!noteFile.empty()) {
    OpenNoteFile(noteFile);
    return;
  }
  m_bFound = FindSyncLocation();
  if (m_bFound) {
    EnumerateUsers();
    ReloadNotes();
  }
}

void CVobixViewerApp::InitInstanceAfterWindow() {
  if (!m_bFound) {
    platform_.messages.Show(kNoNotesFound);
  } else if (m_bNamedFileEmpty) {
    // Whatever the load status, the one thing to say: the file holds no notes.
    platform_.messages.Show(NoNotesFoundIn(m_strCurrentFile));
  } else if (m_strCurrentFile.empty()) {
    // Found, but no user's note file is the one to show: there is no path
    // to name yet. The change watch keeps looking.
    platform_.messages.Show(kNoNoteFileYet);
  } else {
    ReportLoadStatus();
  }
  m_bNamedFileEmpty = false;
}

int CVobixViewerApp::ExitInstance(int loopExitCode) {
  m_database.Clear();
  RemoveAllUsers();
  if (!platform_.profile.WriteProfileInt(kProfileSection, kEntryStartupX, m_nWidth)) {
    platform_.messages.Show(kFailedToWriteStartupX);
  }
  if (!platform_.profile.WriteProfileInt(kProfileSection, kEntryStartupY, m_nHeight)) {
    platform_.messages.Show(kFailedToWriteStartupY);
  }
  return loopExitCode;
}

void CVobixViewerApp::TakeNamedFile(std::string path) {
  m_bOpenedDirectly = true;
  // Nothing to discover: the file is known. The view shows what it loads.
  m_bFound = true;
  SetCurrentFile(std::move(path));
}

void CVobixViewerApp::OpenNoteFile(std::string path) {
  // A file named at startup stands on its own: no users are listed.
  RemoveAllUsers();
  TakeNamedFile(std::move(path));
  LoadChosenFile();
  // A regular file that gave no notes (one that did not open has said so
  // already).
  m_bNamedFileEmpty = !m_bOpenFailed && NoteCount() == 0;
}

void CVobixViewerApp::LoadChosenFile() { SayChosenFileLoad(LoadCurrentFile()); }

void CVobixViewerApp::SayChosenFileLoad(const LoadResult& loaded) {
  if (!loaded.opened()) {
    // A file the user chose: why it did not open, on a line of its own.
    platform_.messages.Show(CannotOpenNamedFile(m_strCurrentFile, loaded));
  } else {
    ShowLoadMessages(m_strCurrentFile, loaded, platform_.messages);
  }
}

bool CVobixViewerApp::FindSyncLocation() {
  SetLastSyncPath({});
  SetViewerHomePath({});
  SetVobixDirectory({});
  SetVobixFile({});

  // Both keys are closed (destroyed) when this call returns.
  const auto viewerKey = platform_.registry.OpenKey(kViewerKeyPath);
  if (!viewerKey) return false;
  const auto appKey = platform_.registry.OpenKey(kHandheldAppKeyPath);
  if (!appKey) return false;

  std::string value;
  if (!ReadValue(*appKey, kValueLastSyncPath, &value)) return false;
  SetLastSyncPath(value);
  if (!ReadValue(*viewerKey, kValueViewerHomePath, &value)) return false;
  SetViewerHomePath(value);
  if (!ReadValue(*appKey, kValueVobixDirectory, &value)) return false;
  SetVobixDirectory(value);
  if (!ReadValue(*appKey, kValueVobixFile, &value)) return false;
  SetVobixFile(value);
  return true;
}

void CVobixViewerApp::EnumerateUsers() {
  // The home path ends with its separator; nothing is added between.
  LoadedLibrary* library =
      platform_.libraries.LoadLibrary(m_strViewerHomePath + std::string(kInstAideFileName));
  if (library == nullptr) {
    m_strCurrentFile = m_strLastSyncPath;
    return;
  }
  const auto getUserCount =
      reinterpret_cast<PltGetUserCountFn>(library->GetProcAddress("PltGetUserCount"));
  const auto getUser = reinterpret_cast<PltGetUserFn>(library->GetProcAddress("PltGetUser"));
  const auto getUserDirectory =
      reinterpret_cast<PltGetUserDirectoryFn>(library->GetProcAddress("PltGetUserDirectory"));
  if (getUserCount == nullptr || getUser == nullptr || getUserDirectory == nullptr) {
    m_strCurrentFile = m_strLastSyncPath;
    return;
  }
  // The viewer's own library can find the users in the HotSync folder when
  // no users file names them, and says when it has no source of users at
  // all; a maker's library has neither function.
  if (const auto setLocation = reinterpret_cast<InstAideSetSyncLocationFn>(
          library->GetProcAddress("InstAideSetSyncLocation"))) {
    setLocation(m_strLastSyncPath.c_str(), m_strVobixDirectory.c_str(), m_strVobixFile.c_str());
  }
  const auto userSource =
      reinterpret_cast<InstAideUserSourceFn>(library->GetProcAddress("InstAideUserSource"));

  std::array<char, kValueBufferSize> name{};
  std::array<char, kValueBufferSize> directory{};
  // The count is taken once: each call may read the whole users file.
  const std::int32_t count = getUserCount();
  if (userSource != nullptr) {
    std::uint32_t size = kValueBufferSize;
    if (userSource(directory.data(), &size) == INSTAIDE_SOURCE_NONE) {
      // No source of users: as without the library.
      m_strCurrentFile = m_strLastSyncPath;
      return;
    }
  }
  m_strCurrentFile.clear();
  for (std::int32_t i = 0; i < count; ++i) {
    // Each buffer starts empty and is cut at its last byte after the call:
    // a call that fails, or a library that leaves its text unterminated,
    // must not hand on the previous user's name or run past the buffer.
    name[0] = '\0';
    std::uint32_t nameSize = kValueBufferSize;
    getUser(i, name.data(), &nameSize);
    name.back() = '\0';
    directory[0] = '\0';
    std::uint32_t directorySize = kValueBufferSize;
    getUserDirectory(name.data(), directory.data(), &directorySize);
    directory.back() = '\0';
    if (name[0] == '\0' || directory[0] == '\0') continue;

    const std::string path = TextFromLibrary(directory.data()) + PathSeparator() + m_strVobixDirectory +
                             PathSeparator() + m_strVobixFile;
    // Asked by name, never opened: a HotSync writing the file is not
    // disturbed. A folder, a FIFO or a device at that path is no note file;
    // a note file that exists but cannot be read is one: its user is
    // listed, and choosing them says why it does not open.
    int error = 0;
    if (KindOfPath(path, &error) != PathKind::kRegularFile) continue;

    AddUser(TextFromLibrary(name.data()), path);
    if (i == 0 || path == m_strLastSyncPath) m_strCurrentFile = m_strLastSyncPath;
  }
}

void CVobixViewerApp::AddUser(const std::string& name, const std::string& path) {
  // The user bar stores list indexes, so a later enumeration appends only
  // users that are not listed yet and never moves an entry.
  if (!m_userKeys.insert(name + '\0' + path).second) return;
  auto user = std::make_unique<CVobixUser>();
  user->SetName(name);
  user->SetFilePath(path);
  m_users.push_back(std::move(user));
}

void CVobixViewerApp::RemoveAllUsers() {
  while (!m_users.empty()) m_users.pop_back();
  m_userKeys.clear();
}

CVobixUser* CVobixViewerApp::GetUser(int index) const {
  if (index < 0 || index >= static_cast<int>(m_users.size())) return nullptr;
  return m_users[static_cast<std::size_t>(index)].get();
}

void CVobixViewerApp::SelectNote(int index) {
  // An index outside the store selects no note rather than one past the end.
  if (index < 0 || index >= NoteCount()) {
    m_nCurrentNote = -1;
    return;
  }
  m_nCurrentNote = index;
  m_nCurrentRecordId = m_database.m_notes[static_cast<std::size_t>(index)]->m_nRecordId;
}

bool CVobixViewerApp::SelectNoteByRecordId(std::int32_t recordId) {
  const int count = NoteCount();
  for (int i = 0; i < count; ++i) {
    if (m_database.m_notes[static_cast<std::size_t>(i)]->m_nRecordId == recordId) {
      SelectNote(i);
      return true;
    }
  }
  return false;
}

void CVobixViewerApp::ReloadNotes() {
  const LoadResult loaded = LoadCurrentFile();
  // No note file known: no path to name, nothing to say. A file still held
  // by another after the load's wait is not said either: the window says it
  // is busy, and the change watch loads it once it is let go.
  if (m_strCurrentFile.empty() || loaded.failure == LoadResult::Failure::kBusy) return;
  ShowLoadMessages(m_strCurrentFile, loaded, platform_.messages);
}

LoadResult CVobixViewerApp::LoadCurrentFile() {
  m_database.Clear();
  m_busySince.reset();
  const std::string path = m_strCurrentFile;
  if (path.empty()) {
    // No note file is known: there is nothing to open, and no path to name.
    SelectNote(-1);
    m_bOpenFailed = true;
    m_failedProbe = FileProbe{};
    LoadResult none;
    none.failure = LoadResult::Failure::kCannotOpen;
    none.error = ENOENT;
    return none;
  }
  const LoadResult loaded = LoadInto(m_database, path, CVobixDatabase::kBusyWaitMs);
  RecordCurrentFileLoad(loaded);
  return loaded;
}

void CVobixViewerApp::RecordCurrentFileLoad(const LoadResult& loaded) {
  const std::string path = m_strCurrentFile;
  if (loaded.lastWrite) m_ftLastWrite = *loaded.lastWrite;
  SelectNote(loaded.added && NoteCount() > 0 ? 0 : -1);
  m_bOpenFailed = !loaded.lastWrite;
  // Remember what would not open, so that the watch reports it only when
  // something else takes its place. A file held by another is not such a
  // thing: the watch loads it as soon as it is let go (no probe of a regular
  // file equals the empty one), and the window says it is busy meanwhile.
  m_failedProbe = FileProbe{};
  if (loaded.failure == LoadResult::Failure::kBusy) {
    m_busySince = Now() - kBusyShownMs;
  } else if (!loaded.lastWrite) {
    m_failedProbe = ProbeFile(path);
  }
}

bool CVobixViewerApp::ReportLoadStatus() {
  if (m_database.m_nStatus == LOAD_OK) return false;
  ShowLoadStatus(m_database.m_nStatus, platform_.messages);
  return true;
}

bool CVobixViewerApp::StepNote(NoteStep step) {
  const bool back = step == NoteStep::kFirst || step == NoteStep::kPrev;
  if (back ? m_nCurrentNote <= 0 : m_nCurrentNote + 1 >= NoteCount()) return false;
  switch (step) {
    case NoteStep::kFirst: SelectNote(0); break;
    case NoteStep::kPrev: SelectNote(m_nCurrentNote - 1); break;
    case NoteStep::kNext: SelectNote(m_nCurrentNote + 1); break;
    case NoteStep::kLast: SelectNote(NoteCount() - 1); break;
  }
  return true;
}

bool CVobixViewerApp::CanStep(NoteStep step) const {
  if (NoteCount() == 0) return false;
  const bool back = step == NoteStep::kFirst || step == NoteStep::kPrev;
  return back ? m_nCurrentNote > 0 : m_nCurrentNote < NoteCount() - 1;
}

bool CVobixViewerApp::SwitchToUser(int index) {
  const CVobixUser* user = GetUser(index);
  if (user == nullptr) return false;
  // Back to the synced notes, after a file the user chose.
  m_bOpenedDirectly = false;
  SetCurrentFile(user->GetFilePath());
  LoadChosenFile();
  ReportLoadStatus();
  return true;
}

CVobixViewerApp::ChosenFile CVobixViewerApp::ShowChosenFile(const std::string& path) {
  CVobixDatabase fresh;
  const LoadResult loaded = LoadInto(fresh, path, CVobixDatabase::kBusyWaitMs);
  return ShowChosenFileLoaded(path, std::move(fresh), loaded);
}

CVobixViewerApp::ChosenFile CVobixViewerApp::ShowChosenFileLoaded(const std::string& path, CVobixDatabase fresh,
                                                                   const LoadResult& loaded) {
  if (!loaded.opened()) {
    platform_.messages.Show(CannotOpenNamedFile(path, loaded));
    return ChosenFile::kCannotOpen;
  }
  if (fresh.m_notes.empty()) {
    platform_.messages.Show(NoNotesFoundIn(path));
    return ChosenFile::kNoNotes;
  }
  TakeNamedFile(path);
  m_database.Clear();
  m_database = std::move(fresh);
  if (loaded.lastWrite) m_ftLastWrite = *loaded.lastWrite;
  m_failedProbe = FileProbe{};
  m_pending.reset();
  m_busySince.reset();
  m_bCurrentFileAbsent = false;
  SelectNote(0);
  ShowLoadMessages(path, loaded, platform_.messages);
  ReportLoadStatus();
  return ChosenFile::kShown;
}

CVobixViewerApp::Reload CVobixViewerApp::ReloadIfStill(const FileProbe& settled,
                                                        std::vector<std::string>* said) {
  const std::string path = m_strCurrentFile;
  CVobixDatabase fresh;
  LoadResult loaded;
  if (m_watchReader.wanted && m_watchReader.read && m_watchReader.wanted(path)) {
    std::optional<LoadResult> read = m_watchReader.read(fresh, path);
    if (!read) {
      // Given up: the notes on show stay, and the file as it settled counts
      // as seen.
      if (settled.kind == FileKind::kRegular) {
        m_ftLastWrite = settled.lastWrite;
        m_bOpenFailed = false;
      }
      return Reload::kGivenUp;
    }
    loaded = std::move(*read);
  } else {
    // The watch never waits for a file held by another: the window stays
    // live, and the next try comes soon.
    loaded = LoadInto(fresh, path, 0);
  }
  if (loaded.failure == LoadResult::Failure::kBusy) return Reload::kBusy;
  const FileProbe after = ProbeFile(path);
  if (after != settled || (loaded.lastWrite && *loaded.lastWrite != settled.lastWrite)) {
    return Reload::kMoved;
  }

  m_database.Clear();
  m_database = std::move(fresh);
  if (loaded.lastWrite) m_ftLastWrite = *loaded.lastWrite;
  m_bOpenFailed = !loaded.lastWrite;
  // What would not open is reported once: the watch acts again only when
  // something else is at the path (or, where a look cannot tell whether a
  // regular file opens, when the file itself changes).
  m_failedProbe = loaded.lastWrite ? FileProbe{} : settled;
  *said = LoadMessages(path, loaded);
  SelectNote(loaded.added && NoteCount() > 0 ? 0 : -1);
  return Reload::kTaken;
}

void CVobixViewerApp::RepaintThenShow(const std::vector<std::string>& said) {
  // The window, its note pane included, shows what was loaded before a
  // message about it opens.
  if (m_pMainWnd != nullptr) m_pMainWnd->RepaintNow();
  for (const std::string& text : said) platform_.messages.Show(text);
}

LoadResult CVobixViewerApp::LoadInto(CVobixDatabase& db, const std::string& path, int busyWaitMs) {
  if (m_load) return m_load(db, path, busyWaitMs);
  return db.Load(path, CVobixDatabase::FileBytes::kRead, CVobixDatabase::kWindowBytes, busyWaitMs);
}

void CVobixViewerApp::SetClock(std::function<std::int64_t()> nowMs) { m_clock = std::move(nowMs); }

std::int64_t CVobixViewerApp::Now() const {
  if (m_clock) return m_clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void CVobixViewerApp::NoteFileTouched() {
  if (!m_pending) return;
  // Sync tools write many files into the note file's folder: only a change
  // to the note file itself starts the interval again.
  const FileProbe probe = ProbeFile(m_pending->path);
  if (probe == m_pending->probe) return;
  m_pending->probe = probe;
  m_pending->since = Now();
  m_pending->retryAt = 0;
}

int CVobixViewerApp::MsUntilNextCheck() const {
  if (!m_pending) return -1;
  const std::int64_t due = std::max(m_pending->since + m_nSettleMs, m_pending->retryAt);
  const std::int64_t left = due - Now();
  return left <= 0 ? 0 : static_cast<int>(left);
}

bool CVobixViewerApp::IsNoteFileBusy() const {
  return m_busySince && Now() - *m_busySince >= kBusyShownMs;
}

CVobixNote* CVobixViewerApp::NoteAt(int index) const {
  if (index < 0 || index >= NoteCount()) return nullptr;
  return m_database.m_notes[static_cast<std::size_t>(index)].get();
}

CVobixNote* CVobixViewerApp::CurrentNote() const {
  if (m_nCurrentNote < 0 || m_nCurrentNote >= NoteCount()) return nullptr;
  return m_database.m_notes[static_cast<std::size_t>(m_nCurrentNote)].get();
}

bool CVobixViewerApp::IsChange(const FileProbe& probe) const {
  switch (probe.kind) {
    case FileKind::kMissing:
      // Between a HotSync's delete and write, or a folder not made yet:
      // nothing to say; the file is loaded once it is there.
      return false;
    case FileKind::kRegular:
      // After a load that could not open the file, the file now there is
      // loaded whatever its time: a file put back, or made readable again,
      // may carry the very time recorded before. The same regular file that
      // did not open is no change (on Windows a look cannot tell whether a
      // regular file opens: that shows only at the load).
      if (m_bOpenFailed) return probe != m_failedProbe;
      return CompareFileTime(probe.lastWrite, GetRecordedFileTime()) > 0;
    case FileKind::kNotRegular:
    case FileKind::kUnreadable:
      return probe != m_failedProbe;
  }
  return false;
}

bool CVobixViewerApp::WatchCurrentFile() {
  const FileProbe probe = ProbeFile(m_strCurrentFile);
  m_bCurrentFileAbsent = probe.kind != FileKind::kRegular;
  if (!IsChange(probe)) {
    m_pending.reset();
    m_busySince.reset();
    return false;
  }
  const std::int64_t now = Now();
  if (!m_pending || m_pending->path != m_strCurrentFile || m_pending->probe != probe) {
    m_pending = PendingChange{m_strCurrentFile, probe, now};
  }
  if (now - m_pending->since < m_nSettleMs || now < m_pending->retryAt) return false;

  const bool noteWasOnShow = CurrentNote() != nullptr;
  const std::int32_t recordId = m_nCurrentRecordId;
  std::vector<std::string> said;
  switch (ReloadIfStill(probe, &said)) {
    case Reload::kTaken:
      break;
    case Reload::kMoved:
      // The file moved while it was read: wait for it to settle again.
      m_pending = PendingChange{m_strCurrentFile, ProbeFile(m_strCurrentFile), now};
      return false;
    case Reload::kBusy:
      // Another process holds the file (a HotSync writing it): busy, not
      // changed. The notes on show stay, nothing is said, and the load is
      // tried again soon; once the file is let go it is compared as usual.
      m_pending->retryAt = now + kBusyRetryMs;
      if (!m_busySince) m_busySince = now;
      return false;
    case Reload::kGivenUp:
      m_pending.reset();
      m_busySince.reset();
      return false;
  }
  m_pending.reset();
  m_busySince.reset();
  // A load status is said alone; otherwise the note on show stays on show,
  // or its going is said (with no note on show before, the first note simply
  // comes up). The note is selected before the window is repainted.
  const bool statusToShow = m_database.m_nStatus != LOAD_OK;
  if (!statusToShow && noteWasOnShow && !SelectNoteByRecordId(recordId)) {
    said.emplace_back(kNoteDeleted);
  }
  RepaintThenShow(said);
  ReportLoadStatus();
  return true;
}

bool CVobixViewerApp::OnIdle(long count) {
  // Another call is wanted only after the first of an idle period (count 0).
  const bool more = count == 0;

  if (!m_strCurrentFile.empty()) {
    WatchCurrentFile();
    return more;
  }
  m_bCurrentFileAbsent = false;
  m_pending.reset();
  m_bFound = FindSyncLocation();
  if (!m_bFound) return more;
  EnumerateUsers();
  // No user has a note file yet: nothing to open, nothing to say; the next
  // idle call looks again.
  if (m_strCurrentFile.empty()) return more;
  // A file caught in the middle of its first write is not shown: the watch
  // loads it once it has settled.
  const FileProbe probe = ProbeFile(m_strCurrentFile);
  std::vector<std::string> said;
  if (probe.kind != FileKind::kRegular || ReloadIfStill(probe, &said) != Reload::kTaken) return more;
  RepaintThenShow(said);
  return more;
}

}  // namespace vobix
