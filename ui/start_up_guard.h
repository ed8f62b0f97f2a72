#pragma once

#include <functional>
#include <string>
#include <vector>

// Qt ends the process (abort) when its platform plugin cannot reach the
// window system, after a few lines about plugins. While a StartUpGuard
// lives, Qt's messages are held back; its fatal message writes the guard's
// one line to standard error instead and ends the process with status 1.
// When the guard goes, the messages held are passed on as Qt would have
// written them. One guard at a time, around the making of the QApplication.
// The line may depend on the platform plugins Qt said it could not find
// (a plugin not installed is another fault than a display not there).

namespace vobix {

class StartUpGuard {
 public:
  explicit StartUpGuard(std::string failureLine);
  // The line made, when Qt gives up, from the names of the platform plugins
  // ("wayland", "xcb") Qt could not find, in the order it looked for them.
  using FailureText = std::function<std::string(const std::vector<std::string>& missingPlugins)>;
  explicit StartUpGuard(FailureText failureText);
  ~StartUpGuard();
  StartUpGuard(const StartUpGuard&) = delete;
  StartUpGuard& operator=(const StartUpGuard&) = delete;
};

}  // namespace vobix
