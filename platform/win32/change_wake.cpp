/*
 * Lets a caller sleep until something changes in a folder. Watch opens the notification handle and
 * passes it to a NotificationWake, which waits on it, arms it again after each signal and closes
 * it when destroyed.
 */
#include "platform/change_wake.h"

#include "platform/win32/text.h"

namespace vobix {
namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                           FILE_NOTIFY_CHANGE_ATTRIBUTES;

// A change notification handle on the folder: signalled at a change, armed
// again by FindNextChangeNotification.
class NotificationWake final : public FolderChangeWake {
 public:
  explicit NotificationWake(HANDLE h) : h_(h) {}
  // Not copyable, since two objects with the same handle would both close it.
  NotificationWake(const NotificationWake&) = delete;
  NotificationWake& operator=(const NotificationWake&) = delete;
  ~NotificationWake() override { ::FindCloseChangeNotification(h_); }

  bool Wait(int timeoutMs) override {
    // A negative timeout waits without limit; 0 only checks the handle and returns at once.
    const DWORD wait = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    if (::WaitForSingleObject(h_, wait) != WAIT_OBJECT_0) return false;
    ::FindNextChangeNotification(h_);
    return true;
  }

 private:
  HANDLE h_;
};

}  // namespace

std::unique_ptr<FolderChangeWake> FolderChangeWake::Watch(const std::string& folder) {
  if (folder.empty()) return nullptr;
  // FALSE leaves subfolders out: only the folder's own entries are watched.
  const HANDLE h = ::FindFirstChangeNotificationW(win32::Widen(folder).c_str(), FALSE, kChanges);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<NotificationWake>(h);
}

}  // namespace vobix
