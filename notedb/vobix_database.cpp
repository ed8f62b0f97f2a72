#include "notedb/vobix_database.h"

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

// Reads the records of a source's bytes into the store. The bitmaps keep a
// share of the source and are converted from it when they are first used.
void LoadRecords(CVobixDatabase& db, std::shared_ptr<BitmapSource> source, LoadResult& result) {
  NoteFileReader file(std::move(source));
  // The two leading blocks are not interpreted; if either runs past the end,
  // the record loop meets the end of the file.
  (void)file.skipBlockLE32();
  (void)file.skipBlockLE32();
  for (;;) {
    auto note = std::make_unique<CVobixNote>();
    bool endOfRecords = false;
    const bool read = note->ReadRecord(file, &endOfRecords);
    NoteStreamErrors(*note, result.streamErrors);
    if (read) {
      db.m_notes.push_back(std::move(note));
      result.added = true;
    } else if (endOfRecords) {
      break;
    } else if (db.m_nStatus != LOAD_TOO_OLD) {
      // A too-old record outweighs every other failure; otherwise the last
      // failure counts. The failed note goes with its elements.
      db.m_nStatus = note->m_nStatus;
    }
  }
}

}  // namespace

CVobixDatabase::~CVobixDatabase() { Clear(); }

LoadResult CVobixDatabase::Load(const std::string& path, FileBytes bytes) {
  m_nStatus = LOAD_OK;
  LoadResult result;
  // Only a regular file is a note database: a directory, a pipe or a device
  // counts as a file that cannot be opened.
  int error = 0;
  ReadOnlyFile file = ReadOnlyFile::Open(path, &error);
  if (!file) {
    result.error = error;
    result.failure = result.error == 0 ? LoadResult::Failure::kNotRegular
                                       : LoadResult::Failure::kCannotOpen;
    return result;
  }
  // The last-write time is recorded before anything is read, also when the
  // file then cannot be read: it is seen again only once it has changed.
  result.lastWrite = file.LastWrite();
  // A file whose bytes cannot all be held in memory counts as one that
  // cannot be opened.
  const std::uint64_t size = file.Size();
  std::shared_ptr<BitmapSource> source;
  if (size <= LargestReadableFile() && size < SIZE_MAX) {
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
