// The .bmp file and packed-DIB forms of a converted bitmap, and WriteBmp.

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <span>

#include "bitmap/vobix_bitmap.h"
#include "platform/message_sink.h"

namespace vobix {
namespace {

constexpr std::size_t kFileHeaderSize = 14;

void putU16LE(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32LE(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// BITMAPFILEHEADER: bfType "BM", bfSize, two reserved words, bfOffBits.
std::array<std::uint8_t, kFileHeaderSize> fileHeader(const BITMAPINFO& info) {
  const std::uint64_t offBits = kFileHeaderSize + info.InfoSize();
  const std::uint64_t size = offBits + info.bmiHeader.biSizeImage;
  std::array<std::uint8_t, kFileHeaderSize> h{};
  putU16LE(&h[0], 0x4D42);
  putU32LE(&h[2], static_cast<std::uint32_t>(size));
  putU32LE(&h[10], static_cast<std::uint32_t>(offBits));
  return h;
}

std::span<const std::uint8_t> pixelBytes(const CVobixBitmap& b) {
  if (!b.m_pInfo || !b.m_pBits) return {};
  return {b.m_pBits.get(), b.m_pInfo->bmiHeader.biSizeImage};
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// An existing directory, or an existing file we may not write, cannot be
// replaced: the desktop's own file API would have refused to create it.
bool targetReplaceable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// The file a save replaces: a symbolic link is written through, as opening
// it for writing would, rather than replaced by a plain file.
std::string resolveTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;  // a dangling link: replaced as it stands
  std::string target(resolved);
  std::free(resolved);
  return target;
}

// Gives the new file the permissions of the file it replaces, as rewriting
// that file in place would have kept them.
void keepPermissions(int fd, const std::string& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
}

// Creates a new file with a unique name beside `path`, with the usual
// permissions (0666 less the umask). Returns its descriptor, or -1.
int createTempBeside(const std::string& path, std::string* tempPath) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return -1;
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint8_t random[8];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    std::string name = dir + "." + base + ".";
    for (std::uint8_t r : random) name += kAlphabet[r % (sizeof kAlphabet - 1)];
    name += ".tmp";
    int fd;
    do {
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      *tempPath = std::move(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

std::vector<std::uint8_t> CVobixBitmap::BmpFileBytes() const {
  std::vector<std::uint8_t> out;
  if (!m_pInfo) return out;
  const auto pixels = pixelBytes(*this);
  out.reserve(kFileHeaderSize + m_pInfo->InfoSize() + pixels.size());
  const auto header = fileHeader(*m_pInfo);
  out.insert(out.end(), header.begin(), header.end());
  SerializeInfo(*m_pInfo, out);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

std::vector<std::uint8_t> CVobixBitmap::PackedDibBytes() const {
  std::vector<std::uint8_t> out;
  if (!m_pInfo) return out;
  const auto pixels = pixelBytes(*this);
  out.reserve(m_pInfo->InfoSize() + pixels.size());
  SerializeInfo(*m_pInfo, out);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

void CVobixBitmap::WriteBmp(const std::string& path, MessageSink& messages) const {
  if (!m_pInfo) return;
  // The new file is written under a temporary name and renamed over the
  // target only when complete, so a failed save never destroys the old file.
  const std::string target = resolveTarget(path);
  std::string tempPath;
  const int fd = targetReplaceable(target) ? createTempBeside(target, &tempPath) : -1;
  if (fd < 0) {
    messages.Show("Failed to create file for bmp write");
    return;
  }
  keepPermissions(fd, target);
  const auto header = fileHeader(*m_pInfo);
  std::vector<std::uint8_t> info;
  SerializeInfo(*m_pInfo, info);
  bool written = false;
  if (!writeAll(fd, header)) {
    messages.Show("Failed to write BITMAPFILEHEADER to bmp file");
  } else if (!writeAll(fd, info)) {
    messages.Show("Failed to write the BITMAPINFO  to bmp file");
  } else if (!writeAll(fd, pixelBytes(*this))) {
    messages.Show("Failed to write colour indices array");
  } else {
    written = true;
  }
  // Data that cannot be flushed is a failed close as much as close() failing.
  bool closed = !written || ::fsync(fd) == 0;
  if (::close(fd) != 0 && errno != EINTR) closed = false;
  if (written && closed && ::rename(tempPath.c_str(), target.c_str()) == 0) return;
  if (!closed || written) messages.Show("Failed to close bmp file");
  ::unlink(tempPath.c_str());
}

}  // namespace vobix
