// libFuzzer target: a whole note database file through the loader (written
// to a temporary file, as the loader reads files), every bitmap converted on
// the way, then each converted bitmap serialized and the load's messages
// worded. The same file loaded without pixels, through a small window, must
// give the same notes, elements and result.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/outcome_messages.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/elements.h"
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

// What a load without pixels must tell alike: the result, and every note's
// id, version and elements.
std::string Describe(const vobix::CVobixDatabase& db, const vobix::LoadResult& result) {
  using namespace vobix;
  std::string text = std::to_string(result.status) + (result.added ? " added" : "") + " errors";
  for (const RleEnd end : result.streamErrors) text += " " + std::to_string(static_cast<int>(end));
  for (const auto& note : db.m_notes) {
    text += "\nnote " + std::to_string(note->m_nRecordId) + " " + std::to_string(note->m_nVersion);
    for (const auto& element : note->m_elements) {
      if (const auto* line = dynamic_cast<const CVobixLine*>(element.get())) {
        text += " line " + std::to_string(line->m_x1) + "," + std::to_string(line->m_y1) + "," +
                std::to_string(line->m_x2) + "," + std::to_string(line->m_y2);
      } else if (const auto* textElement = dynamic_cast<const CVobixText*>(element.get())) {
        text += " text " + std::to_string(textElement->m_x) + "," + std::to_string(textElement->m_width) + "," +
                std::to_string(textElement->m_nAttribute) + "," + textElement->m_text;
      } else if (const auto* pen = dynamic_cast<const CVobixPenChange*>(element.get())) {
        text += " pen " + std::to_string(pen->m_nPenType);
      } else if (const auto* colour = dynamic_cast<const CVobixColourChange*>(element.get())) {
        text += " colour " + std::to_string(colour->m_nColour);
      } else if (const auto* bitmap = dynamic_cast<const CVobixBitmap*>(element.get())) {
        const BITMAPINFOHEADER h = bitmap->Header();
        text += " bitmap " + std::to_string(bitmap->m_x) + "," + std::to_string(bitmap->m_depth) + "," +
                std::to_string(h.biWidth) + "x" + std::to_string(h.biHeight) + "," + std::to_string(h.biClrUsed) +
                "," + std::to_string(static_cast<int>(bitmap->StreamEnd()));
      } else {
        text += " other";
      }
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static InputFile input;
  const std::string& path = input.Write(data, size);
  vobix::CVobixDatabase db;
  const vobix::LoadResult result = db.Load(path);
  if (!result.opened()) __builtin_trap();
  {
    vobix::CVobixDatabase report;
    const std::size_t window = size == 0 ? 1 : 1 + data[size - 1] % 97;
    const vobix::LoadResult reported = report.Load(path, vobix::CVobixDatabase::FileBytes::kWithoutPixels, window);
    if (Describe(report, reported) != Describe(db, result)) __builtin_trap();
  }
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
