// Memory of a load stays near the size of the file whatever its payloads
// expand to. Each case runs in a child process and reads the child's peak
// resident memory from the system (wait4's ru_maxrss), so nothing else the
// test process holds counts.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_database.h"
#include "platform/byte_writer.h"
#include "platform/file_time.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix {
namespace {

namespace fs = std::filesystem;
using namespace vobix::writer;

constexpr std::uint64_t kMiB = 1024 * 1024;

// A payload of a few dozen bytes whose pixel buffer is 16 MiB: 8192 pixels
// wide at 8 bits and 2,048 rows of one handheld byte, run-length compressed;
// every row gets a byte, so every page of the buffer is written.
Bytes expandingPayload(unsigned seed) {
  Bytes image(2048);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i / 256 + seed) | 1);
  Bytes payload = PayloadHeader(8192, 2048, 1, 0x8000, 8, 1);
  Append(payload, EncodeRle(image));
  return payload;
}

// The largest payload an element can carry: a 64 KiB run-length stream of
// runs of 255, about 8.3 MB. With 4,096 rows of 4,096 bytes it fills half of
// its 16 MiB buffer; with 2,000 rows it overruns the image near its end.
Bytes largeExpandingPayload(std::int16_t rows = 4096) {
  Bytes payload = PayloadHeader(4096, rows, 4096, 0x8000, 8, 1);
  Bytes stream;
  const std::size_t pairs = (0xFFFF - payload.size() - 2) / 2;
  AppendU16BE(stream, static_cast<std::uint16_t>(pairs * 2));
  for (std::size_t i = 0; i + 1 < pairs; ++i) {
    stream.push_back(255);
    stream.push_back(static_cast<std::uint8_t>(i));
  }
  stream.push_back(0);
  stream.push_back(0);
  Append(payload, stream);
  return payload;
}

// Runs `work` in a child; returns the child's peak resident memory in bytes,
// or 0 when it did not exit cleanly.
std::uint64_t peakOfChild(const std::function<bool()>& work) {
  const pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

class LoadMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vobix-memory-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_F(LoadMemoryTest, ExpandingPayloadsKeepALoadNearTheFileSize) {
  struct Case {
    const char* name;
    Bytes payload;
    int notes;
    int perNote;
  };
  const Case cases[] = {
      // 2,400 bitmaps of 16 MiB each from a file of about 150 KB.
      {"few bytes each", expandingPayload(1), 300, 8},
      // 160 bitmaps of 16 MiB from 64 KiB payloads: a file of about 10 MB.
      {"64 KiB each", largeExpandingPayload(), 40, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoteDb db;
    for (int n = 0; n < c.notes; ++n) {
      Body body;
      body.picture(TestPicture(160, 124, 8, static_cast<unsigned>(n)));
      for (int i = 0; i < c.perNote; ++i) body.bitmap(0, 0, 160, 124, 8, c.payload);
      db.record(Record(n + 1).body(body));
    }
    const fs::path file = dir_ / "expanding.dat";
    ASSERT_TRUE(db.writeTo(file.string()));
    const std::uint64_t fileSize = fs::file_size(file);
    const std::uint64_t bound = 2 * fileSize + 64 * kMiB;

    // Loading, then asking the bitmaps of the first notes for their pixels
    // in turn, as stepping through the notes does (far more than the cache
    // keeps), and saving notes' first bitmaps.
    const std::uint64_t peak = peakOfChild([&] {
      CVobixDatabase loaded;
      if (!loaded.Load(file.string()).added) return false;
      if (loaded.m_notes.size() != static_cast<std::size_t>(c.notes)) return false;
      std::uint64_t sum = 0;
      for (int n = 0; n < 6; ++n) {
        const auto& note = loaded.m_notes[static_cast<std::size_t>(n)];
        for (const auto& element : note->m_elements) {
          const auto* bitmap = dynamic_cast<const CVobixBitmap*>(element.get());
          if (bitmap == nullptr || !bitmap->m_pBits) continue;
          const std::uint32_t size = bitmap->m_pInfo->bmiHeader.biSizeImage;
          sum += bitmap->m_pBits[0] + bitmap->m_pBits[size / 2] + bitmap->m_pBits[size - 1];
        }
      }
      for (int n = 0; n < 5; ++n) {
        (void)loaded.m_notes[static_cast<std::size_t>(n)]->FirstBitmap()->WriteBmp((dir_ / "out.bmp").string());
      }
      return sum != 0;
    });
    ASSERT_NE(peak, 0u) << "the load or the conversions failed";
    EXPECT_LE(peak, bound) << "peak " << peak / kMiB << " MiB for a file of " << fileSize / 1000 << " kB";
  }
}

// The run-length decoder's errors are still known from the load, one per
// failing bitmap, although nothing is expanded then.
TEST_F(LoadMemoryTest, DecoderErrorsComeFromTheLoadWithoutExpanding) {
  NoteDb db;
  const Bytes overrun = largeExpandingPayload(2000);
  for (int n = 0; n < 50; ++n) {
    db.record(Record(n + 1).body(Body().bitmap(0, 0, 160, 124, 8, overrun).bitmap(0, 0, 160, 124, 8, overrun)));
  }
  const fs::path file = dir_ / "overrun.dat";
  ASSERT_TRUE(db.writeTo(file.string()));
  const std::uint64_t fileSize = fs::file_size(file);
  const std::uint64_t peak = peakOfChild([&] {
    CVobixDatabase loaded;
    const LoadResult result = loaded.Load(file.string());
    if (!result.added) return false;
    return result.streamErrors == std::vector<RleEnd>(100, RleEnd::kOverrun);
  });
  ASSERT_NE(peak, 0u) << "the load failed or its errors differ";
  // 100 bitmaps of 8 MB, none of them expanded by the load.
  EXPECT_LE(peak, 2 * fileSize + 32 * kMiB);
}

}  // namespace
}  // namespace vobix
