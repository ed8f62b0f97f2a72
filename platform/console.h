#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// What a command-line program needs of the system beyond files: its
// arguments, whether it writes to a terminal, and being asked to stop.

namespace vobix {

// The program's arguments after its name, as UTF-8 (on Windows read from
// the wide command line: the ANSI one loses every character outside its
// code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Whether the stream goes to a terminal (a console window on Windows).
bool IsTerminal(std::FILE* stream);

// Whether the two file descriptors lead to the same terminal device, where
// lines written to one and a progress line on the other share the screen
// (on Windows: both are the process's console).
[[nodiscard]] bool SameTerminal(int a, int b);

// Text written to an output stream, each '\n' as the system's line end.
// On Windows ("\r\n") the stream is put in binary mode and, unless it is a
// console, fully buffered, and the line ends are made here in whole blocks:
// the C library's text mode writes a few hundred bytes a call, and a large
// report would cost tens of thousands of system calls. The stream's mode is
// put back when the object goes. On POSIX the text goes through unchanged.
class TextOutput {
 public:
  explicit TextOutput(std::FILE* stream);
  ~TextOutput();
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  void Write(std::string_view text);
  // The line end that text handed to WriteLaidOut carries: "\r\n" on Windows
  // once the stream is in binary mode, "\n" otherwise.
  [[nodiscard]] std::string_view LineEnd() const;
  // Writes text whose lines end in LineEnd() already, as it is: a large
  // report laid out with the system's line ends saves Write's pass over
  // every byte.
  void WriteLaidOut(std::string_view text);
  [[nodiscard]] std::FILE* stream() const { return stream_; }

 private:
  std::FILE* stream_;
  // The stream's mode before, where it was changed (on Windows only).
  [[maybe_unused]] int oldMode_ = -1;
};

// Has `handler` called with the signal's number (SIGINT 2, SIGTERM 15,
// SIGHUP 1) when the user or the system asks the program to stop: Ctrl+C,
// termination, a closed terminal or console. The handler only records the
// request; the program stops at its next step. A write past the system's
// file-size limit then fails as a write instead of ending the program.
void OnStopRequest(void (*handler)(int signal));

}  // namespace vobix
