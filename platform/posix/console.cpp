/*
 * Console input and output for POSIX: arguments and text pass through byte for byte, and the stop
 * signals go to one handler.
 */
#include "platform/console.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vobix {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

TextOutput::TextOutput(std::FILE* stream) : stream_(stream) {}

TextOutput::~TextOutput() = default;

void TextOutput::Write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream_); }

std::string_view TextOutput::LineEnd() const { return "\n"; }

void TextOutput::WriteLaidOut(std::string_view text) { Write(text); }

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

// Compares st_rdev, the number of the terminal device itself, so two descriptors opened separately
// on one terminal match. A pipe or a plain file on either side gives false.
bool SameTerminal(int a, int b) {
  if (::isatty(a) != 1 || ::isatty(b) != 1) return false;
  struct stat sa {};
  struct stat sb {};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

void OnStopRequest(void (*handler)(int signal)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART a blocking read or write that the signal interrupts would fail with EINTR
  // once the handler returns.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  // A file-size limit makes a write fail, which is reported; the signal
  // would end the program with a temporary file left behind.
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace vobix
