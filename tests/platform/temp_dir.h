#pragma once

// Test fixtures for files, on every system the tests run on: a temporary
// folder of the test's own, a file written whole, a file's last-write time
// set to the nanosecond (to the 100 ns a FILETIME holds, on Windows), and
// an environment variable set for the test's process.

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace vobix::testing {

// A fresh directory under the system's temporary folder, removed with all
// its contents when the object goes. Its path uses '/' on every system (which
// Windows takes as well) so that tests can join names to it alike.
class TempDir {
 public:
  TempDir() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    std::random_device seed;
    std::mt19937_64 random(seed() ^ static_cast<std::uint64_t>(
                                         std::chrono::steady_clock::now().time_since_epoch().count()));
    // create_directory makes the folder only when nothing is at the name:
    // a name another process took is tried again with another.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate = base / ("vobix-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate, ec)) path_ = candidate.generic_string();
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string operator/(std::string_view name) const {
    return path_ + "/" + std::string(name);
  }

 private:
  std::string path_;
};

inline bool WriteText(const std::string& path, std::string_view text) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

// Sets a file's last-write time to seconds and nanoseconds since 1970.
inline bool SetMtime(const std::string& path, long long sec, long nsec) {
#ifdef _WIN32
  // 100 ns intervals since 1601.
  const std::uint64_t ticks = static_cast<std::uint64_t>(sec) * 10'000'000u +
                              static_cast<std::uint64_t>(nsec) / 100u + 116'444'736'000'000'000u;
  const HANDLE h = ::CreateFileW(std::filesystem::path(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  const bool ok = ::SetFileTime(h, nullptr, nullptr, &time) != 0;
  ::CloseHandle(h);
  return ok;
#else
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(sec);
  times[1].tv_nsec = nsec;
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
#endif
}

// Sets (or, with no value, removes) an environment variable of the process.
inline bool SetEnv(const std::string& name, const std::string* value) {
#ifdef _WIN32
  return _putenv_s(name.c_str(), value != nullptr ? value->c_str() : "") == 0;
#else
  return value != nullptr ? ::setenv(name.c_str(), value->c_str(), 1) == 0
                          : ::unsetenv(name.c_str()) == 0;
#endif
}

// A device that reads as empty: something at a path that is no regular file.
#ifdef _WIN32
inline constexpr const char* kNullDevice = "NUL";
#else
inline constexpr const char* kNullDevice = "/dev/null";
#endif

}  // namespace vobix::testing
