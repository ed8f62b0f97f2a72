// libFuzzer target: a whole note database file through the loader (written
// to a temporary file, as the loader reads files), every bitmap converted on
// the way, then each converted bitmap serialized and the load's messages
// worded.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/outcome_messages.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_database.h"
#include "platform/message_sink.h"

namespace {

// The one file every input is written to, made on the first input and
// removed at exit.
class InputFile {
 public:
  InputFile() {
    path_ = (std::filesystem::temp_directory_path() / "vobix-fuzz-load-XXXXXX").string();
    fd_ = ::mkstemp(path_.data());
    if (fd_ < 0) std::abort();
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }

  const std::string& Write(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(fd_, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    return path_;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static InputFile input;
  const std::string& path = input.Write(data, size);
  vobix::CVobixDatabase db;
  const vobix::LoadResult result = db.Load(path);
  if (!result.opened()) __builtin_trap();
  for (const auto& note : db.m_notes) {
    if (const vobix::CVobixBitmap* bitmap = note->FirstBitmap()) {
      const auto bmp = bitmap->BmpFileBytes();
      if (bmp.size() < 14) __builtin_trap();
    }
  }
  vobix::NullMessageSink sink;
  vobix::ShowLoadMessages(path, result, sink);
  vobix::ShowLoadStatus(result.status, sink);
  db.Clear();
  return 0;
}
