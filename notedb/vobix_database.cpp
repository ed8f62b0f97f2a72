#include "notedb/vobix_database.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <string>

#include "bitmap/bitmap_source.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/note_file_reader.h"
#include "platform/files.h"
#include "platform/memory_pages.h"

namespace vobix {
namespace {

// Reads the file to its end into a page block (huge pages where the system
// has them: a large file is read with few page faults); `expected` (the size
// the open saw) sizes it so that a file that does not change meanwhile takes
// one read plus the read that sees its end. A read error ends the data where
// it happened. Null when no block of the size can be had.
std::shared_ptr<BitmapSource> ReadToEnd(ReadOnlyFile& file, std::size_t expected) {
  std::size_t capacity = expected + 1;
  PageBlock block = AllocatePageBlock(capacity);
  if (!block) return nullptr;
  std::size_t size = 0;
  for (;;) {
    if (size == capacity) {
      // The file grew after it was opened; keep going in a bigger block.
      const std::size_t bigger = capacity * 2;
      PageBlock grown = bigger > capacity ? AllocatePageBlock(bigger) : PageBlock();
      if (!grown) break;
      std::memcpy(grown.get(), block.get(), size);
      block = std::move(grown);
      capacity = bigger;
    }
    const std::ptrdiff_t n = file.Read(block.get() + size, capacity - size);
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  return std::make_shared<BitmapSource>(std::move(block), size);
}

// The largest file read into memory: half of the machine's memory. A note
// database holds at most 65,535 records of under 64 KiB each, so anything
// near this size is no note file, and reading it would only starve the
// machine.
std::uint64_t LargestReadableFile() {
  const std::uint64_t memory = PhysicalMemoryBytes();
  if (memory == 0) return std::uint64_t{1} << 32;
  return memory / 2;
}

std::string Megabytes(std::uint64_t bytes) {
  return std::to_string((bytes + 999999) / 1000000) + " MB";
}

// Notes how the run-length streams of a note's bitmaps ended, where that
// was an error, in element order.
void NoteStreamErrors(const CVobixNote& note, std::vector<RleEnd>& errors) {
  for (const auto& element : note.m_elements) {
    const auto* bitmap = dynamic_cast<const CVobixBitmap*>(element.get());
    if (bitmap != nullptr && bitmap->StreamEnd() != RleEnd::kTerminated) {
      errors.push_back(bitmap->StreamEnd());
    }
  }
}

// Reads the record at the reader's position into the store, or takes its
// failure into the store's status. False once the records have ended.
bool LoadRecord(CVobixDatabase& db, NoteFileReader& file, LoadResult& result) {
  auto note = std::make_unique<CVobixNote>();
  bool endOfRecords = false;
  const bool read = note->ReadRecord(file, &endOfRecords);
  NoteStreamErrors(*note, result.streamErrors);
  if (read) {
    db.m_notes.push_back(std::move(note));
    result.added = true;
  } else if (endOfRecords) {
    return false;
  } else if (db.m_nStatus != LOAD_TOO_OLD) {
    // A too-old record outweighs every other failure; otherwise the last
    // failure counts. The failed note goes with its elements.
    db.m_nStatus = note->m_nStatus;
  }
  return true;
}

// Reads the records of a source's bytes into the store. The bitmaps keep a
// share of the source and are converted from it when they are first used.
void LoadRecords(CVobixDatabase& db, std::shared_ptr<BitmapSource> source, LoadResult& result) {
  NoteFileReader file(std::move(source));
  // The two leading blocks are not interpreted; if either runs past the end,
  // the record loop meets the end of the file.
  (void)file.skipBlockLE32();
  (void)file.skipBlockLE32();
  while (LoadRecord(db, file, result)) {
  }
}

// A file read front to back through one block of memory that slides over
// it: it holds the bytes from some offset on, as many as were asked for, or
// all that are left. A read error ends the data where it happened, as for
// ReadToEnd.
class FileWindow {
 public:
  FileWindow(ReadOnlyFile& file, std::size_t capacity) : file_(file), capacity_(std::max<std::size_t>(capacity, 1)) {}

  // Holds the `need` bytes from file offset `from` on, or all the file has
  // from there (`from` never goes back). False when no block of the size
  // can be had.
  bool Hold(std::uint64_t from, std::size_t need) {
    if (!block_ && !Grow(capacity_, 0, 0)) return false;
    // Bytes before `from` that were never held are read and let go.
    while (from > start_ + size_ && !end_) {
      start_ += size_;
      size_ = 0;
      Fill(static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, from - start_)));
    }
    if (from >= start_ + size_) {
      start_ = from;
      size_ = 0;
    }
    if (end_ || start_ + size_ - from >= need) return true;
    // What is held from `from` on goes to the block's start (into a bigger
    // block when the need is larger), then the rest of the block is filled.
    const std::size_t offset = static_cast<std::size_t>(from - start_);
    const std::size_t keep = size_ - offset;
    if (need > capacity_) {
      if (!Grow(std::max(need, capacity_ > SIZE_MAX / 2 ? need : capacity_ * 2), offset, keep)) return false;
    } else if (offset != 0) {
      std::memmove(block_.get(), block_.get() + offset, keep);
    }
    start_ = from;
    size_ = keep;
    Fill(capacity_);
    return true;
  }

  // What is held from `from` on (empty when `from` lies beyond).
  [[nodiscard]] std::span<const std::uint8_t> From(std::uint64_t from) const {
    if (from < start_ || from - start_ >= size_) return {};
    const std::size_t offset = static_cast<std::size_t>(from - start_);
    return {block_.get() + offset, size_ - offset};
  }

  // Whether the file's end is held: nothing lies beyond what From gives.
  [[nodiscard]] bool AtEnd() const { return end_; }

 private:
  // Reads until `upTo` bytes are held or the file ends.
  void Fill(std::size_t upTo) {
    while (size_ < upTo) {
      const std::ptrdiff_t n = file_.Read(block_.get() + size_, upTo - size_);
      if (n <= 0) {
        end_ = true;
        return;
      }
      size_ += static_cast<std::size_t>(n);
    }
  }
  bool Grow(std::size_t capacity, std::size_t offset, std::size_t keep) {
    PageBlock bigger = AllocatePageBlock(capacity);
    if (!bigger) return false;
    if (keep != 0) std::memcpy(bigger.get(), block_.get() + offset, keep);
    block_ = std::move(bigger);
    capacity_ = capacity;
    return true;
  }

  ReadOnlyFile& file_;
  PageBlock block_;
  std::size_t capacity_;
  std::uint64_t start_ = 0;  // the file offset of the block's first byte
  std::size_t size_ = 0;     // the bytes held
  bool end_ = false;
};

// The most an element reads past the end of its record's body: the largest
// element is a bitmap's, 9 bytes and a payload of up to 65,535.
constexpr std::size_t kMostPastBody = 9 + 65535;

// Holds at least what reading from `from` on through `walk` takes: `walk`
// goes over a reader of the bytes held and says whether it got all it
// wanted. False when no block of the size can be had.
template <typename Walk>
bool HoldWhatWalkReads(FileWindow& window, std::uint64_t from, std::size_t first, const Walk& walk,
                       std::uint64_t* reach) {
  for (std::size_t need = first;; need = need > SIZE_MAX / 2 ? SIZE_MAX : need * 2) {
    if (!window.Hold(from, need)) return false;
    ByteReader reader(window.From(from));
    if (walk(reader)) {
      *reach = reader.position();
      return true;
    }
    if (window.AtEnd()) {
      *reach = reader.size();
      return true;
    }
  }
}

// Reads the records as LoadRecords does, through a window of the file, with
// bitmaps that keep no pixels. Each record is read from a reader over the
// bytes held from its start, which hold all that reading it can touch: its
// envelope and body, as their lengths say, and the most an element of the
// body can read past its end (or everything to the file's end). Reads there
// go exactly as they go over the whole file. False when no block of the
// size can be had.
bool LoadRecordsWithoutPixels(CVobixDatabase& db, ReadOnlyFile& file, std::size_t windowBytes,
                              LoadResult& result) {
  FileWindow window(file, windowBytes);
  // An envelope takes a few dozen bytes: the first look at a record asks for
  // no more than this (nor than the window), and more only when it needs it.
  const std::size_t kFirstLook = std::min<std::size_t>(256, std::max<std::size_t>(windowBytes, 1));
  // The two leading blocks, as LoadRecords passes over them.
  std::uint64_t at = 0;
  if (!HoldWhatWalkReads(window, 0, kFirstLook,
                         [](ByteReader& r) { return r.skipBlockLE32() && r.skipBlockLE32(); }, &at)) {
    return false;
  }
  // A record's envelope of eight blocks, its body's length and its body.
  const auto walkRecord = [](ByteReader& r) {
    std::uint32_t d = 0;
    for (int i = 0; i < 8; ++i) {
      if (!r.skipBlockLE32()) return false;
    }
    return r.readU32LE(&d) && r.skip(d);
  };
  for (;;) {
    std::uint64_t extent = 0;
    if (!HoldWhatWalkReads(window, at, kFirstLook, walkRecord, &extent)) return false;
    const std::size_t need = extent > SIZE_MAX - kMostPastBody ? SIZE_MAX : static_cast<std::size_t>(extent) + kMostPastBody;
    if (!window.Hold(at, need)) return false;
    NoteFileReader reader = NoteFileReader::WithoutPixels(window.From(at));
    if (!LoadRecord(db, reader, result)) return true;
    at += reader.position();
  }
}

}  // namespace

CVobixDatabase::~CVobixDatabase() { Clear(); }

LoadResult CVobixDatabase::Load(const std::string& path, FileBytes bytes, std::size_t windowBytes,
                                int busyWaitMs) {
  m_nStatus = LOAD_OK;
  LoadResult result;
  // Only a regular file is a note database: a directory, a pipe or a device
  // counts as a file that cannot be opened.
  int error = 0;
  ReadOnlyFile file = ReadOnlyFile::Open(path, &error, busyWaitMs);
  if (!file) {
    result.error = error;
    result.failure = result.error == 0        ? LoadResult::Failure::kNotRegular
                     : result.error == EBUSY ? LoadResult::Failure::kBusy
                                             : LoadResult::Failure::kCannotOpen;
    return result;
  }
  // The last-write time is recorded before anything is read, also when the
  // file then cannot be read: it is seen again only once it has changed.
  result.lastWrite = file.LastWrite();
  // A file whose bytes cannot all be held in memory counts as one that
  // cannot be opened.
  const std::uint64_t size = file.Size();
  const bool holdable = size <= LargestReadableFile() && size < SIZE_MAX;
  if (holdable && bytes == FileBytes::kWithoutPixels) {
    const std::size_t notesBefore = m_notes.size();
    if (LoadRecordsWithoutPixels(*this, file, windowBytes, result)) {
      result.status = m_nStatus;
      return result;
    }
    // A record that needed more than could be had: the store is left as it
    // was, and the file counts as too large, as below.
    while (m_notes.size() > notesBefore) m_notes.pop_back();
    m_nStatus = LOAD_OK;
    result.added = false;
    result.streamErrors.clear();
  }
  std::shared_ptr<BitmapSource> source;
  if (holdable && bytes != FileBytes::kWithoutPixels) {
    FileView view;
    if (bytes == FileBytes::kMappedWhereSafe) view = file.MapWhole();
    source = view ? std::make_shared<BitmapSource>(std::move(view))
                  : ReadToEnd(file, static_cast<std::size_t>(size));
  }
  file.Close();
  if (!source) {
    result.failure = LoadResult::Failure::kTooLarge;
    result.size = size;
    return result;
  }
  LoadRecords(*this, std::move(source), result);
  result.status = m_nStatus;
  return result;
}

std::string LoadResult::Reason() const {
  switch (failure) {
    case Failure::kNone:
      return {};
    case Failure::kCannotOpen:
      return std::strerror(error);
    case Failure::kBusy:
      return "in use by another program (a HotSync may be writing it)";
    case Failure::kNotRegular:
      return "not a regular file";
    case Failure::kTooLarge:
      return "too large to read into memory (" + Megabytes(size) + ")";
  }
  return {};
}

void CVobixDatabase::Clear() {
  while (!m_notes.empty()) {
    if (m_notes.back()) m_notes.back()->RemoveAllElements();
    m_notes.pop_back();
  }
}

}  // namespace vobix
