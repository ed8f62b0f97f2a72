#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

// The Win32 side of the platform: UTF-8 inside the program, UTF-16 at every
// call to the system (the ANSI calls lose every character outside the code
// page), and the system's errors told as errno values.

namespace vobix::win32 {

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::wstring Widen(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);

// The errno value that says the same as a Win32 error code.
int ErrnoFromWin32(DWORD error);

// Sets errno from GetLastError() and returns it.
int TakeLastError();

// Closes a handle when it goes.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  [[nodiscard]] HANDLE get() const { return h_; }
  [[nodiscard]] bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  // Gives the handle up without closing it.
  HANDLE Release() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  void Close() {
    if (valid()) ::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

// Turns a FILETIME of the system into the program's own (the same count).
std::uint64_t FileTimeTicks(const ::FILETIME& ft);

}  // namespace vobix::win32
