// Another Windows process at the note file, as a HotSync is one: the tests
// under Wine start it to hold the file or to write it while the viewer runs.
//
//   vobix_test_file_holder hold PATH MS READY [CONTENTS]
//     opens PATH to read and write with no sharing (trying for up to 10 s),
//     writes the bytes of the file CONTENTS over it when given, makes the
//     file READY, holds PATH for MS milliseconds and lets it go.
//   vobix_test_file_holder hammer PATH MS READY
//     makes READY, then opens PATH for writing with no sharing every 5 ms for
//     MS milliseconds, as a writer that starts at any moment would, closing
//     it at once. Prints "tries N refused M"; the exit status is M (at most
//     100): how many opens were refused because another held the file.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring Arg(wchar_t** argv, int i) { return argv[i]; }

bool MakeReady(const std::wstring& ready) {
  const HANDLE h = ::CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

std::vector<char> ReadAll(const std::wstring& path) {
  std::vector<char> bytes;
  const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::CloseHandle(h);
  return bytes;
}

int Hold(const std::wstring& path, DWORD ms, const std::wstring& ready, const std::wstring& contents) {
  HANDLE h = INVALID_HANDLE_VALUE;
  const ULONGLONG deadline = ::GetTickCount64() + 10000;
  while (h == INVALID_HANDLE_VALUE && ::GetTickCount64() < deadline) {
    h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
    if (h == INVALID_HANDLE_VALUE) ::Sleep(5);
  }
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open the file: error %lu\n", ::GetLastError());
    return 2;
  }
  if (!contents.empty()) {
    const std::vector<char> bytes = ReadAll(contents);
    DWORD written = 0;
    if (bytes.empty() || ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == 0 ||
        written != bytes.size() || ::SetEndOfFile(h) == 0) {
      std::fprintf(stderr, "cannot rewrite the file: error %lu\n", ::GetLastError());
      ::CloseHandle(h);
      return 3;
    }
  }
  if (!MakeReady(ready)) return 4;
  ::Sleep(ms);
  ::CloseHandle(h);
  return 0;
}

int Hammer(const std::wstring& path, DWORD ms, const std::wstring& ready) {
  if (!MakeReady(ready)) return 101;
  int tries = 0;
  int refused = 0;
  int other = 0;
  const ULONGLONG end = ::GetTickCount64() + ms;
  while (::GetTickCount64() < end) {
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
    ++tries;
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
    } else if (const DWORD error = ::GetLastError(); error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
      ++refused;
    } else {
      ++other;
    }
    ::Sleep(5);
  }
  std::printf("tries %d refused %d other %d\n", tries, refused, other);
  std::fflush(stdout);
  return refused > 100 ? 100 : refused;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 5 && Arg(argv, 1) == L"hold") {
    return Hold(Arg(argv, 2), static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)), Arg(argv, 4),
                argc >= 6 ? Arg(argv, 5) : std::wstring());
  }
  if (argc >= 5 && Arg(argv, 1) == L"hammer") {
    return Hammer(Arg(argv, 2), static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)), Arg(argv, 4));
  }
  std::fprintf(stderr, "usage: vobix_test_file_holder hold PATH MS READY [CONTENTS] | hammer PATH MS READY\n");
  return 64;
}
