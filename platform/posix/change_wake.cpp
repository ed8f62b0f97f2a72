/*
 * Lets a caller sleep until something changes in one folder, using inotify. Watch opens a
 * non-blocking descriptor, sets the watch on it and hands it to an object that closes it at the
 * end. Wait polls that descriptor and throws the event details away, so true says that something
 * happened, not what.
 */
#include "platform/change_wake.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace vobix {
namespace {

constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF |
                                   IN_MOVE_SELF;

class InotifyWake final : public FolderChangeWake {
 public:
  explicit InotifyWake(int fd) : fd_(fd) {}
  InotifyWake(const InotifyWake&) = delete;
  InotifyWake& operator=(const InotifyWake&) = delete;
  ~InotifyWake() override { ::close(fd_); }

  bool Wait(int timeoutMs) override {
    pollfd p{fd_, POLLIN, 0};
    int ready;
    do {
      ready = ::poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    // Take every event that is queued: one wake for a burst of them.
    alignas(inotify_event) char buffer[4096];
    // The read loop ends because the descriptor is non-blocking: an empty queue makes read fail
    // with EAGAIN. On a blocking one it would hang here.
    while (::read(fd_, buffer, sizeof buffer) > 0) {
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<FolderChangeWake> FolderChangeWake::Watch(const std::string& folder) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::inotify_add_watch(fd, folder.c_str(), kChanges | IN_ONLYDIR) < 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<InotifyWake>(fd);
}

}  // namespace vobix
