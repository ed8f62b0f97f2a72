#include "platform/console.h"

#include "platform/win32/text.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>

// The C runtime's split of the command line into UTF-16 arguments, by the
// same rules as the narrow ones (msvcrt.dll's __wgetmainargs, no wildcards).
// CommandLineToArgvW would do as well, but shell32 brings user32 and gdi32
// with it, and under Wine their start alone costs a command-line run some
// 30 ms.
struct WideStartInfo {
  int newMode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expandWildcards,
                              WideStartInfo* info);  // NOLINT(bugprone-reserved-identifier)

namespace vobix {
namespace {

// The one handler a program installs; the console calls it on a thread of
// its own.
std::atomic<void (*)(int)> g_stopHandler{nullptr};

BOOL WINAPI OnConsoleControl(DWORD event) {
  void (*handler)(int) = g_stopHandler.load();
  if (handler == nullptr) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      handler(2);  // as SIGINT
      return TRUE;
    case CTRL_CLOSE_EVENT:
      handler(1);  // as SIGHUP: the console went away
      return TRUE;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      handler(15);  // as SIGTERM
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  WideStartInfo info{0};
  if (__wgetmainargs(&count, &wide, &environment, 0, &info) < 0 || wide == nullptr) {
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
  }
  for (int i = 1; i < count; ++i) arguments.push_back(win32::Narrow(wide[i]));
  return arguments;
}

TextOutput::TextOutput(std::FILE* stream) : stream_(stream) {
  std::fflush(stream_);
  oldMode_ = ::_setmode(::_fileno(stream_), _O_BINARY);
  // A console shows each line as it comes; a file or a pipe takes blocks.
  if (oldMode_ != -1 && !IsTerminal(stream_)) std::setvbuf(stream_, nullptr, _IOFBF, 1u << 16);
}

TextOutput::~TextOutput() {
  std::fflush(stream_);
  if (oldMode_ != -1) ::_setmode(::_fileno(stream_), oldMode_);
}

void TextOutput::Write(std::string_view text) {
  if (oldMode_ == -1) {
    // The stream's mode could not be changed: the C library's text mode
    // makes the line ends.
    std::fwrite(text.data(), 1, text.size(), stream_);
    return;
  }
  char block[8192];
  std::size_t used = 0;
  for (const char c : text) {
    if (used + 2 > sizeof block) {
      std::fwrite(block, 1, used, stream_);
      used = 0;
    }
    if (c == '\n') block[used++] = '\r';
    block[used++] = c;
  }
  std::fwrite(block, 1, used, stream_);
}

// Where the mode could not be changed, the C library's text mode makes the
// line ends from plain '\n's.
std::string_view TextOutput::LineEnd() const { return oldMode_ == -1 ? "\n" : "\r\n"; }

void TextOutput::WriteLaidOut(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream_); }

bool IsTerminal(std::FILE* stream) {
  const DWORD which = stream == stdout ? STD_OUTPUT_HANDLE
                      : stream == stdin ? STD_INPUT_HANDLE
                                        : STD_ERROR_HANDLE;
  const HANDLE h = ::GetStdHandle(which);
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_CHAR &&
         ::GetConsoleMode(h, &mode) != 0;
}

bool SameTerminal(int a, int b) {
  // A process has one console: two descriptors that both lead to it share
  // its screen.
  const auto isConsole = [](int fd) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_CHAR &&
           ::GetConsoleMode(h, &mode) != 0;
  };
  return isConsole(a) && isConsole(b);
}

void OnStopRequest(void (*handler)(int signal)) {
  g_stopHandler.store(handler);
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace vobix
