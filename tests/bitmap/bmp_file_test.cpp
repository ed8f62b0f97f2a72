#include <dirent.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/outcome_messages.h"
#include "bitmap/vobix_bitmap.h"
#include "tests/platform/temp_dir.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix {
namespace {

using vobix::testing::TempDir;
using writer::Bytes;

std::uint32_t u32At(const Bytes& b, std::size_t off) {
  return std::uint32_t{b[off]} | std::uint32_t{b[off + 1]} << 8 | std::uint32_t{b[off + 2]} << 16 |
         std::uint32_t{b[off + 3]} << 24;
}

std::unique_ptr<CVobixBitmap> makeBitmap(int width, int height, int depth,
                                         writer::PayloadOptions options = {}) {
  const writer::Picture pic = writer::TestPicture(width, height, depth, 1);
  return CVobixBitmap::Create(0, 0, static_cast<std::uint8_t>(width),
                              static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(depth),
                              writer::MakePayload(pic, options));
}

// The messages the viewer shows for a save.
std::vector<std::string> messagesOf(const BmpWriteResult& result) {
  const std::vector<const char*> texts = BmpWriteMessages(result);
  return {texts.begin(), texts.end()};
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
    EXPECT_TRUE(std::equal(file.begin() + c.offBits, file.end(), c.bitmap->Hold().bits()));
  }
}

TEST(WriteBmp, ReplacesAFileWhole) {
  TempDir dir;
  const std::string path = dir.path() + "/Vobix!_1.bmp";
  ASSERT_TRUE(writer::WriteFile(path, Bytes(50000, 0x77)));
  auto b = makeBitmap(160, 124, 8);
  const BmpWriteResult replaced = b->WriteBmp(path);
  EXPECT_TRUE(replaced.written());
  EXPECT_TRUE(messagesOf(replaced).empty());
  EXPECT_EQ(readFile(path), b->BmpFileBytes());
  EXPECT_EQ(folderEntries(dir.path()).size(), 1u);  // no temporary left behind

  // A new file gets the usual permissions, not a temporary's 0600.
  const std::string fresh = dir.path() + "/fresh.bmp";
  const mode_t mask = ::umask(022);
  const BmpWriteResult made = b->WriteBmp(fresh);
  ::umask(mask);
  EXPECT_TRUE(made.written());
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_TRUE(messagesOf(made).empty());
}

TEST(WriteBmp, ReplacingKeepsPermissionsAndWritesThroughLinks) {
  TempDir dir;
  auto b = makeBitmap(16, 4, 1);

  const std::string own = dir.path() + "/private.bmp";
  ASSERT_TRUE(writer::WriteFile(own, Bytes(10, 1)));
  ASSERT_EQ(::chmod(own.c_str(), 0600), 0);
  EXPECT_TRUE(b->WriteBmp(own).written());
  struct stat st {};
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string real = dir.path() + "/real.bmp";
  const std::string link = dir.path() + "/link.bmp";
  ASSERT_TRUE(writer::WriteFile(real, Bytes(10, 1)));
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  const BmpWriteResult throughLink = b->WriteBmp(link);
  EXPECT_TRUE(throughLink.written());
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readFile(real), b->BmpFileBytes());
  EXPECT_TRUE(messagesOf(throughLink).empty());
}

TEST(WriteBmp, CannotCreate) {
  TempDir dir;
  auto b = makeBitmap(16, 4, 1);
  const std::string paths[] = {dir.path(), dir.path() + "/", dir.path() + "/missing/x.bmp"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const BmpWriteResult result = b->WriteBmp(path);
    EXPECT_FALSE(result.written());
    EXPECT_EQ(result.save.status, SaveResult::Status::kCannotCreate);
    EXPECT_EQ(messagesOf(result), std::vector<std::string>{"Failed to create file for bmp write"});
  }
  EXPECT_TRUE(folderEntries(dir.path()).empty());
}

// Who runs a save in the tests below: the test's own user, or (when the
// tests run as root) the unprivileged user nobody as well.
struct Writer {
  const char* name;
  uid_t uid;
  gid_t gid;
};

constexpr uid_t kNobody = 65534;

std::vector<Writer> writers() {
  std::vector<Writer> w{{::geteuid() == 0 ? "root" : "this user", ::geteuid(), ::getegid()}};
  if (::geteuid() == 0) w.push_back({"nobody", kNobody, kNobody});
  return w;
}

// Whether `writer` can reach `folder` at all. A system whose root folder is
// closed to other users (a bare chroot made by mktemp, say) keeps it out, and
// then its cases say nothing about the save.
bool canReach(const Writer& writer, const std::string& folder) {
  if (writer.uid == ::geteuid()) return true;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(writer.gid) != 0 || ::setuid(writer.uid) != 0) ::_exit(1);
    ::_exit(::access(folder.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs WriteBmp in a child process as `writer`, whose files may not grow past
// `limit` bytes, with the umask 022. Returns the messages the child saw, or
// a line saying how the child failed.
std::vector<std::string> writeInChild(const CVobixBitmap& b, const std::string& path,
                                      const Writer& writer, rlim_t limit = RLIM_INFINITY,
                                      SaveDurability durability = SaveDurability::kFlushToDisk) {
  int fds[2];
  if (::pipe(fds) != 0) return {"pipe failed"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(30);  // a save that blocks fails the test instead of hanging it
    ::signal(SIGXFSZ, SIG_IGN);
    if (writer.uid != ::geteuid() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(writer.gid) != 0 || ::setuid(writer.uid) != 0)) {
      ::_exit(3);
    }
    ::umask(022);
    const rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    for (const std::string& m : messagesOf(b.WriteBmp(path, durability))) {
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
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"child failed: " + std::to_string(status)};
  std::vector<std::string> messages;
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    messages.push_back(out.substr(start, end - start));
  }
  return messages;
}

std::vector<std::string> writeWithSizeLimit(const CVobixBitmap& b, const std::string& path,
                                            rlim_t limit,
                                            SaveDurability durability = SaveDurability::kFlushToDisk) {
  return writeInChild(b, path, writers().front(), limit, durability);
}

const char* durabilityName(SaveDurability durability) {
  return durability == SaveDurability::kFlushToDisk ? "flushed" : "not flushed";
}

TEST(WriteBmp, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.path() + "/note.bmp";
  const Bytes old(3000, 0x5A);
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
  // A file of one name is replaced through a temporary file, a hard-linked
  // one in place: neither loses its old contents to a failed save.
  for (const bool linked : {false, true}) {
    const std::string other = dir.path() + "/other name.bmp";
    ::unlink(other.c_str());
    ASSERT_TRUE(writer::WriteFile(path, old));
    if (linked) {
      ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.message) + (linked ? ", hard-linked" : ""));
      EXPECT_EQ(writeWithSizeLimit(*b, path, c.limit), std::vector<std::string>{c.message});
      EXPECT_EQ(readFile(path), old);
      if (linked) {
        EXPECT_EQ(readFile(other), old);
      }
      EXPECT_EQ(folderEntries(dir.path()).size(), linked ? 2u : 1u);
    }
  }
  // A new file that cannot be written whole is not left behind, cut off,
  // whether the save is flushed file by file or left to a batch's end.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  for (const SaveDurability durability : {SaveDurability::kFlushToDisk, SaveDurability::kNoFlush}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.message) + ", new file, " + durabilityName(durability));
      EXPECT_EQ(writeWithSizeLimit(*b, path, c.limit, durability), std::vector<std::string>{c.message});
      EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"other name.bmp"});
    }
  }
}

// What a save finds at its path, made by the test's user (root can make
// files of other owners), and what it must leave behind.
struct SaveCase {
  const char* name;
  bool needsRoot;  // the situation needs a second owner
  // Builds the situation in the empty folder `dir`, which the writer owns,
  // and returns the path to save to. `other` is a user who is not the writer.
  std::function<std::string(const std::string& dir, const Writer& writer, uid_t other)> setup;
  // Where the new bytes must land (a link's target); empty for the save path.
  const char* written;
  // Refused with "Failed to create file for bmp write" and nothing changed;
  // `rootRefused` for root, who may write any file.
  bool refused;
  bool rootRefused;
  // The file keeps its inode, and with it every other name, its owner and
  // its permissions.
  bool keepsIdentity;
  const char* otherName;  // a second name that must show the new bytes too
};

void makeFile(const std::string& path, uid_t owner, mode_t mode) {
  ASSERT_TRUE(writer::WriteFile(path, Bytes(5000, 0x33)));
  // Root gives the file its owner's group too (nobody's is 65534).
  const gid_t group = ::geteuid() != 0 ? static_cast<gid_t>(-1) : owner == 0 ? 0 : kNobody;
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

TEST(WriteBmp, SavesLikeACarefulEditor) {
  using W = const Writer&;
  using S = const std::string&;
  const SaveCase cases[] = {
      {"new file", false, [](S d, W, uid_t) { return d + "/new.bmp"; }, "", false, false, false, ""},
      {"own file", false,
       [](S d, W w, uid_t) {
         makeFile(d + "/own.bmp", w.uid, 0640);
         return d + "/own.bmp";
       },
       "", false, false, false, ""},
      {"hard-linked file", false,
       [](S d, W w, uid_t) {
         makeFile(d + "/a.bmp", w.uid, 0644);
         EXPECT_EQ(::link((d + "/a.bmp").c_str(), (d + "/b.bmp").c_str()), 0);
         return d + "/a.bmp";
       },
       "", false, false, true, "b.bmp"},
      {"writable file in a read-only folder", false,
       [](S d, W w, uid_t) {
         makeFile(d + "/ro.bmp", w.uid, 0644);
         ::chmod(d.c_str(), 0555);
         return d + "/ro.bmp";
       },
       "", false, false, true, ""},
      {"another user's writable file in a sticky folder", true,
       [](S d, W, uid_t other) {
         EXPECT_EQ(::chown(d.c_str(), 0, 0), 0);
         EXPECT_EQ(::chmod(d.c_str(), 01777), 0);
         makeFile(d + "/theirs.bmp", other, 0666);
         return d + "/theirs.bmp";
       },
       "", false, false, true, ""},
      {"another user's read-only file in a writable folder", true,
       [](S d, W, uid_t other) {
         ::chmod(d.c_str(), 0777);
         makeFile(d + "/theirs.bmp", other, 0644);
         return d + "/theirs.bmp";
       },
       "", true, false, true, ""},
      {"own read-only file", false,
       [](S d, W w, uid_t) {
         makeFile(d + "/locked.bmp", w.uid, 0444);
         return d + "/locked.bmp";
       },
       "", true, false, false, ""},
      {"link to a file", false,
       [](S d, W w, uid_t) {
         makeFile(d + "/real.bmp", w.uid, 0644);
         EXPECT_EQ(::symlink("real.bmp", (d + "/link.bmp").c_str()), 0);
         return d + "/link.bmp";
       },
       "real.bmp", false, false, false, ""},
      {"dangling link", false,
       [](S d, W, uid_t) {
         EXPECT_EQ(::symlink("made.bmp", (d + "/link.bmp").c_str()), 0);
         return d + "/link.bmp";
       },
       "made.bmp", false, false, false, ""},
      {"dangling link into a missing folder", false,
       [](S d, W, uid_t) {
         EXPECT_EQ(::symlink("missing/made.bmp", (d + "/link.bmp").c_str()), 0);
         return d + "/link.bmp";
       },
       "", true, true, false, ""},
      {"folder", false,
       [](S d, W, uid_t) {
         EXPECT_EQ(::mkdir((d + "/sub.bmp").c_str(), 0755), 0);
         return d + "/sub.bmp";
       },
       "", true, true, false, ""},
      {"FIFO", false,
       [](S d, W, uid_t) {
         EXPECT_EQ(::mkfifo((d + "/pipe.bmp").c_str(), 0666), 0);
         return d + "/pipe.bmp";
       },
       "", true, true, false, ""},
  };
  auto b = makeBitmap(160, 124, 8);
  const Bytes expected = b->BmpFileBytes();
  TempDir base;
  ::chmod(base.path().c_str(), 0755);
  int n = 0;
  // A batch's saves, flushed once at its end, must keep every rule as well.
  std::vector<std::pair<Writer, SaveDurability>> savers;
  for (const Writer& w : writers()) {
    for (const SaveDurability d : {SaveDurability::kFlushToDisk, SaveDurability::kNoFlush}) savers.emplace_back(w, d);
  }
  for (const auto& [w, durability] : savers) {
    if (!canReach(w, base.path())) continue;
    const uid_t other = w.uid == 0 ? kNobody : 0;
    for (const SaveCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", saved by " + w.name + ", " + durabilityName(durability));
      if (c.needsRoot && ::geteuid() != 0) continue;
      const std::string dir = base.path() + "/" + std::to_string(++n);
      ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
      ASSERT_EQ(::chown(dir.c_str(), w.uid, w.gid), 0);
      const std::string path = c.setup(dir, w, other);
      const std::string landed = *c.written ? dir + "/" + c.written : path;
      struct stat before {};
      const bool existed = ::stat(landed.c_str(), &before) == 0;
      const Bytes old = existed && S_ISREG(before.st_mode) ? readFile(landed) : Bytes();
      struct stat linkBefore {};
      ::lstat(path.c_str(), &linkBefore);

      const auto messages = writeInChild(*b, path, w, RLIM_INFINITY, durability);
      ::chmod(dir.c_str(), 0755);

      const bool refused = w.uid == 0 ? c.rootRefused : c.refused;
      struct stat after {};
      ASSERT_EQ(::stat(landed.c_str(), &after) == 0, existed || !refused);
      if (refused) {
        EXPECT_EQ(messages, std::vector<std::string>{"Failed to create file for bmp write"});
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (S_ISREG(before.st_mode)) {
          EXPECT_EQ(readFile(landed), old);
        }
        EXPECT_EQ(after.st_mode, before.st_mode);
      } else {
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(readFile(landed), expected);
        if (existed) {
          EXPECT_EQ(after.st_mode, before.st_mode);
          EXPECT_EQ(after.st_uid, before.st_uid);
          EXPECT_EQ(after.st_gid, before.st_gid);
        } else {
          EXPECT_EQ(after.st_mode & 07777, 0644u);
          EXPECT_EQ(after.st_uid, w.uid);
        }
        if (c.keepsIdentity && (w.uid != 0 || c.needsRoot || *c.otherName)) {
          EXPECT_EQ(after.st_ino, before.st_ino);
        }
        if (*c.otherName) {
          EXPECT_EQ(readFile(dir + "/" + c.otherName), expected);
        }
      }
      // A link stays a link, and no temporary file is left behind.
      struct stat linkAfter {};
      ASSERT_EQ(::lstat(path.c_str(), &linkAfter), 0);
      EXPECT_EQ(S_ISLNK(linkAfter.st_mode), S_ISLNK(linkBefore.st_mode));
      for (const std::string& name : folderEntries(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace vobix
