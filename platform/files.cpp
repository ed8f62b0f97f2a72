/*
 * Moves ownership of open files and mapped views, and builds whole-file reads and simple tests on
 * Open, Read and ProbeFile. A handle or mapping passes to one owner, and the source is left with
 * nothing to release.
 */
#include "platform/files.h"

#include <utility>

namespace vobix {

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)),
      size_(other.size_),
      lastWrite_(other.lastWrite_),
      identity_(other.identity_) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  // Without this test, a self-move would close the very handle it is meant to keep.
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kClosed);
    size_ = other.size_;
    lastWrite_ = other.lastWrite_;
    identity_ = other.identity_;
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() { Close(); }

FileView::FileView(FileView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      file_(std::exchange(other.file_, -1)) {}

FileView& FileView::operator=(FileView&& other) noexcept {
  if (this != &other) {
    Unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    file_ = std::exchange(other.file_, -1);
  }
  return *this;
}

FileView::~FileView() { Unmap(); }

bool IsRegularFile(const std::string& path) { return ProbeFile(path).kind == FileKind::kRegular; }

bool GetFileLastWriteTime(const std::string& path, FILETIME* lastWrite) {
  // The note file's rule: only a regular file counts (a FIFO or a device in
  // its place has a time, but no load would ever open it).
  const FileProbe probe = ProbeFile(path);
  if (probe.kind != FileKind::kRegular) return false;
  *lastWrite = probe.lastWrite;
  return true;
}

ReadFileResult ReadRegularFile(const std::string& path, std::size_t maxBytes,
                               std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  ReadOnlyFile file = ReadOnlyFile::Open(path, nullptr);
  if (!file) return ReadFileResult::kCannotOpen;
  if (file.Size() > maxBytes) return ReadFileResult::kTooLarge;
  bytes->resize(static_cast<std::size_t>(file.Size()));
  std::size_t got = 0;
  ReadFileResult result = ReadFileResult::kOk;
  // Only a read of 0 bytes ends the loop normally, so a full buffer must grow first: asking for 0
  // bytes would look like the end. A steady 100-byte file fills 100, grows to 4196, reads 0 and is
  // cut back to 100.
  while (true) {
    // The file may grow while it is read: read up to one block past the cap.
    if (got == bytes->size()) {
      if (bytes->size() > maxBytes) {
        result = ReadFileResult::kTooLarge;
        break;
      }
      bytes->resize(bytes->size() + 4096);
    }
    const std::ptrdiff_t n = file.Read(bytes->data() + got, bytes->size() - got);
    if (n < 0) {
      result = ReadFileResult::kReadError;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes->resize(got);
  // Growth past the cap that still fits the extra block reaches the end normally and is caught
  // only here.
  if (result == ReadFileResult::kOk && got > maxBytes) result = ReadFileResult::kTooLarge;
  if (result != ReadFileResult::kOk) bytes->clear();
  return result;
}

}  // namespace vobix
