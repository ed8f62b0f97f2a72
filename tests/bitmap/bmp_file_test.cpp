#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bitmap/vobix_bitmap.h"
#include "platform/message_sink.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix {
namespace {

using writer::Bytes;

std::uint32_t u32At(const Bytes& b, std::size_t off) {
  return std::uint32_t{b[off]} | std::uint32_t{b[off + 1]} << 8 | std::uint32_t{b[off + 2]} << 16 |
         std::uint32_t{b[off + 3]} << 24;
}

std::unique_ptr<CVobixBitmap> makeBitmap(int width, int height, int depth,
                                         writer::PayloadOptions options = {}) {
  const writer::Picture pic = writer::TestPicture(width, height, depth, 1);
  NullMessageSink sink;
  return CVobixBitmap::Create(0, 0, static_cast<std::uint8_t>(width),
                              static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(depth),
                              writer::MakePayload(pic, options), sink);
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> folderEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/vobix-bmp-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(BmpFile, LayoutFigures) {
  struct Case {
    const char* name;
    std::unique_ptr<CVobixBitmap> bitmap;
    std::uint32_t offBits;
    std::uint32_t size;
  };
  Case cases[] = {
      {"160x124 depth 8", makeBitmap(160, 124, 8), 1078, 20918},
      {"160x124 depth 1", makeBitmap(160, 124, 1), 62, 2542},
      {"own 3-entry table", makeBitmap(160, 124, 4, writer::PayloadOptions().table({{}, {}, {}})),
       66, 66 + 80 * 124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.bitmap, nullptr);
    const Bytes file = c.bitmap->BmpFileBytes();
    ASSERT_EQ(file.size(), c.size);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32At(file, 2), c.size);
    EXPECT_EQ(u32At(file, 6), 0u);  // bfReserved1, bfReserved2
    EXPECT_EQ(u32At(file, 10), c.offBits);
    // The packed DIB is the file without its 14-byte file header.
    const Bytes dib = c.bitmap->PackedDibBytes();
    EXPECT_EQ(dib.size(), c.size - 14);
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), file.begin() + 14));
    // Info block then pixel rows, byte for byte.
    const BITMAPINFOHEADER& h = c.bitmap->m_pInfo->bmiHeader;
    EXPECT_EQ(u32At(file, 14), 40u);
    EXPECT_EQ(u32At(file, 18), static_cast<std::uint32_t>(h.biWidth));
    EXPECT_EQ(u32At(file, 22), static_cast<std::uint32_t>(h.biHeight));
    EXPECT_EQ(file[26] | file[27] << 8, 1);
    EXPECT_EQ(file[28] | file[29] << 8, h.biBitCount);
    EXPECT_EQ(u32At(file, 34), h.biSizeImage);
    EXPECT_EQ(u32At(file, 46), h.biClrUsed);
    EXPECT_EQ(u32At(file, 50), h.biClrUsed);
    const auto& q = c.bitmap->m_pInfo->bmiColors.back();
    const std::size_t lastEntry = 54 + 4 * (h.biClrUsed - 1);
    EXPECT_EQ(file[lastEntry], q.rgbBlue);
    EXPECT_EQ(file[lastEntry + 2], q.rgbRed);
    EXPECT_TRUE(std::equal(file.begin() + c.offBits, file.end(), c.bitmap->m_pBits.get()));
  }
}

TEST(WriteBmp, ReplacesAFileWhole) {
  TempFolder dir;
  const std::string path = dir.path() + "/Vobix!_1.bmp";
  ASSERT_TRUE(writer::writeFile(path, Bytes(50000, 0x77)));
  auto b = makeBitmap(160, 124, 8);
  CollectingMessageSink sink;
  b->WriteBmp(path, sink);
  EXPECT_TRUE(sink.messages().empty());
  EXPECT_EQ(readFile(path), b->BmpFileBytes());
  EXPECT_EQ(folderEntries(dir.path()).size(), 1u);  // no temporary left behind

  // A new file gets the usual permissions, not a temporary's 0600.
  const std::string fresh = dir.path() + "/fresh.bmp";
  const mode_t mask = ::umask(022);
  b->WriteBmp(fresh, sink);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_TRUE(sink.messages().empty());
}

TEST(WriteBmp, ReplacingKeepsPermissionsAndWritesThroughLinks) {
  TempFolder dir;
  auto b = makeBitmap(16, 4, 1);
  CollectingMessageSink sink;

  const std::string own = dir.path() + "/private.bmp";
  ASSERT_TRUE(writer::writeFile(own, Bytes(10, 1)));
  ASSERT_EQ(::chmod(own.c_str(), 0600), 0);
  b->WriteBmp(own, sink);
  struct stat st {};
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string real = dir.path() + "/real.bmp";
  const std::string link = dir.path() + "/link.bmp";
  ASSERT_TRUE(writer::writeFile(real, Bytes(10, 1)));
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  b->WriteBmp(link, sink);
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readFile(real), b->BmpFileBytes());
  EXPECT_TRUE(sink.messages().empty());
}

TEST(WriteBmp, CannotCreate) {
  TempFolder dir;
  auto b = makeBitmap(16, 4, 1);
  const std::string paths[] = {dir.path(), dir.path() + "/", dir.path() + "/missing/x.bmp"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    CollectingMessageSink sink;
    b->WriteBmp(path, sink);
    EXPECT_EQ(sink.messages(), std::vector<std::string>{"Failed to create file for bmp write"});
  }
  EXPECT_TRUE(folderEntries(dir.path()).empty());
}

// Runs WriteBmp in a child process whose files may not grow past `limit`
// bytes, so that one of the writes fails whoever runs the test. Returns the
// messages the child saw.
std::vector<std::string> writeWithSizeLimit(const CVobixBitmap& b, const std::string& path,
                                            rlim_t limit) {
  int fds[2];
  if (::pipe(fds) != 0) return {"pipe failed"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    CollectingMessageSink sink;
    b.WriteBmp(path, sink);
    for (const std::string& m : sink.messages()) {
      const std::string line = m + "\n";
      (void)!::write(fds[1], line.data(), line.size());
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::vector<std::string> messages;
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    messages.push_back(out.substr(start, end - start));
  }
  return messages;
}

TEST(WriteBmp, FailedWriteKeepsTheOldFile) {
  TempFolder dir;
  const std::string path = dir.path() + "/note.bmp";
  const Bytes old(3000, 0x5A);
  ASSERT_TRUE(writer::writeFile(path, old));
  auto b = makeBitmap(160, 124, 8);
  struct Case {
    rlim_t limit;
    const char* message;
  };
  const Case cases[] = {
      {0, "Failed to write BITMAPFILEHEADER to bmp file"},
      {100, "Failed to write the BITMAPINFO  to bmp file"},
      {5000, "Failed to write colour indices array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(writeWithSizeLimit(*b, path, c.limit), std::vector<std::string>{c.message});
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"note.bmp"});
  }
}

TEST(WriteBmp, UnwritableFolderKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempFolder dir;
  const std::string path = dir.path() + "/note.bmp";
  ASSERT_TRUE(writer::writeFile(path, Bytes(10, 1)));
  ::chmod(dir.path().c_str(), 0555);
  CollectingMessageSink sink;
  makeBitmap(16, 2, 1)->WriteBmp(path, sink);
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(sink.messages(), std::vector<std::string>{"Failed to create file for bmp write"});
  EXPECT_EQ(readFile(path), Bytes(10, 1));
}

}  // namespace
}  // namespace vobix
