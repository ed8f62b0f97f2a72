#include "notedb/vobix_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "notedb/byte_reader.h"
#include "platform/message_sink.h"
#include "platform/posix_file.h"

namespace vobix {
namespace {

// A file's whole contents, read with as few system calls as its size allows.
// When no buffer can be had for it, the data end where the buffer did.
struct FileBytes {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
};

// Reads from fd to its end; `expected` (the size fstat gave) sizes the
// buffer so that a file that does not change meanwhile takes one read plus
// the read that sees its end. A read error ends the data where it happened.
FileBytes readToEnd(int fd, std::size_t expected) {
  FileBytes file;
  std::size_t capacity = expected + 1;
  file.data.reset(new (std::nothrow) std::uint8_t[capacity]);
  if (!file.data) return file;
  for (;;) {
    if (file.size == capacity) {
      // The file grew after fstat; keep going in a bigger buffer.
      const std::size_t bigger = capacity * 2;
      std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[bigger]);
      if (!grown) break;
      std::memcpy(grown.get(), file.data.get(), file.size);
      file.data = std::move(grown);
      capacity = bigger;
    }
    const ssize_t n = ::read(fd, file.data.get() + file.size, capacity - file.size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    file.size += static_cast<std::size_t>(n);
  }
  return file;
}

// Reads the records of a file's bytes (the first `size` of `buffer`) into the
// store. Plain bitmap rows are turned into pixel buffers where they lie, so
// the buffer lives on, shared, as long as a bitmap keeps its pixels in it.
bool loadRecords(CVobixDatabase& db, std::unique_ptr<std::uint8_t[]> buffer, std::size_t size,
                 MessageSink& messages) {
  db.m_nStatus = LOAD_OK;
  ByteReader file(std::shared_ptr<std::uint8_t[]>(std::move(buffer)), size);
  // The two leading blocks are not interpreted; if either runs past the end,
  // the record loop meets the end of the file.
  (void)file.skipBlockLE32();
  (void)file.skipBlockLE32();
  bool added = false;
  for (;;) {
    auto note = std::make_unique<CVobixNote>();
    bool endOfRecords = false;
    if (note->ReadRecord(file, &endOfRecords, messages)) {
      db.m_notes.push_back(std::move(note));
      added = true;
    } else if (endOfRecords) {
      break;
    } else if (db.m_nStatus != LOAD_TOO_OLD) {
      // A too-old record outweighs every other failure; otherwise the last
      // failure counts. The failed note goes with its elements.
      db.m_nStatus = note->m_nStatus;
    }
  }
  return added;
}

}  // namespace

CVobixDatabase::~CVobixDatabase() { Clear(); }

bool CVobixDatabase::Load(const std::string& path, FILETIME* lastWrite, MessageSink& messages) {
  m_nStatus = LOAD_OK;
  // Only a regular file is a note database: a directory, a pipe or a device
  // counts as a file that cannot be opened.
  struct stat st {};
  const int fd = OpenRegularFileForReading(path, &st);
  if (fd < 0) {
    messages.Show("Cannot Open Vobix Image File \"" + path + "\"");
    return false;
  }
  // The last-write time is recorded before anything is read.
  if (lastWrite != nullptr) *lastWrite = FileTimeFromTimespec(st.st_mtim);
  FileBytes file = readToEnd(fd, static_cast<std::size_t>(st.st_size));
  ::close(fd);
  return loadRecords(*this, std::move(file.data), file.size, messages);
}

bool CVobixDatabase::LoadBytes(std::span<const std::uint8_t> bytes, MessageSink& messages) {
  // The records are read from a buffer of our own, which the bitmaps may
  // keep their pixels in (see loadRecords).
  std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[bytes.size() + 1]);
  std::size_t size = 0;
  if (copy && !bytes.empty()) {
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    size = bytes.size();
  }
  return loadRecords(*this, std::move(copy), size, messages);
}

void CVobixDatabase::Clear() {
  while (!m_notes.empty()) {
    if (m_notes.back()) m_notes.back()->RemoveAllElements();
    m_notes.pop_back();
  }
}

void CVobixDatabase::ShowLoadStatus(MessageSink& messages) const {
  messages.Show(LoadStatusText(m_nStatus));
}

}  // namespace vobix
