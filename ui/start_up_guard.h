#pragma once

#include <string>

// Qt ends the process (abort) when its platform plugin cannot reach the
// window system, after a few lines about plugins. While a StartUpGuard
// lives, Qt's messages are held back; its fatal message writes the guard's
// one line to standard error instead and ends the process with status 1.
// When the guard goes, the messages held are passed on as Qt would have
// written them. One guard at a time, around the making of the QApplication.

namespace vobix {

class StartUpGuard {
 public:
  explicit StartUpGuard(std::string failureLine);
  ~StartUpGuard();
  StartUpGuard(const StartUpGuard&) = delete;
  StartUpGuard& operator=(const StartUpGuard&) = delete;
};

}  // namespace vobix
