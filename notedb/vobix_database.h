#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/rle.h"
#include "notedb/load_status.h"
#include "notedb/vobix_note.h"
#include "platform/file_time.h"

namespace vobix {

// What one Load did: whether the file opened and was read, why not when it
// was not, its last-write time, the load status, whether notes were added,
// and the bitmaps whose run-length stream ends in an error. The load shows
// nothing: its callers tell the user from this.
struct [[nodiscard]] LoadResult {
  enum class Failure {
    kNone,
    kCannotOpen,  // the path did not open: `error` says why
    kBusy,        // another process held the file without sharing (a sync writing it)
    kNotRegular,  // it names no regular file (a FIFO, a device)
    kTooLarge,    // it opened, but its `size` bytes cannot be held in memory
  };
  Failure failure = Failure::kNone;
  int error = 0;           // errno, with kCannotOpen (EISDIR for a folder)
  std::uint64_t size = 0;  // the file's size, with kTooLarge
  // Recorded once the file has opened, before anything is read: also when
  // it then could not be read.
  std::optional<FILETIME> lastWrite;
  int status = LOAD_OK;  // the store's m_nStatus after the load
  bool added = false;    // at least one note was added
  // How each bitmap's run-length stream ended where that was an error, one
  // entry per such bitmap in file order: also the bitmaps of records that
  // then failed, as they were made before their record was judged.
  std::vector<RleEnd> streamErrors;

  // The file opened and its bytes were read.
  [[nodiscard]] bool opened() const { return failure == Failure::kNone; }
  // Why the file was not read, as the system words it ("No such file or
  // directory", "not a regular file", "too large to read into memory (N MB)",
  // "in use by another program"); empty when it was.
  [[nodiscard]] std::string Reason() const;
};

// The notes of one note database file, in file order.
class CVobixDatabase {
 public:
  CVobixDatabase() = default;
  CVobixDatabase(const CVobixDatabase&) = delete;
  CVobixDatabase& operator=(const CVobixDatabase&) = delete;
  // A store loaded aside can take the place of another (Clear the target
  // first to keep the last-to-first order of deletion).
  CVobixDatabase(CVobixDatabase&&) noexcept = default;
  CVobixDatabase& operator=(CVobixDatabase&&) noexcept = default;
  ~CVobixDatabase();

  // How a load holds the file's bytes: read into memory, the file closed at
  // once (the viewer: a sync may replace the file at any time after), or
  // mapped where the system keeps a mapped file whole, which holds the file
  // until the store is cleared (a program that loads once and ends; see
  // ReadOnlyFile::MapWhole). Both give the same notes. kWithoutPixels, for a
  // report that shows no pixels, reads the file front to back through a
  // window of `windowBytes` (more while a record needs more) and gives the
  // same notes and result, but bitmaps that convert to nothing
  // (CVobixBitmap::Describe): memory stays near the window's size, and no
  // block the size of the file is filled.
  enum class FileBytes { kRead, kMappedWhereSafe, kWithoutPixels };
  static constexpr std::size_t kWindowBytes = std::size_t{1} << 20;
  // How long a load waits for a file that another process holds without
  // sharing (a sync writing it, or a program that has just ended and whose
  // handles the system has not closed yet) before it gives up as kBusy.
  static constexpr int kBusyWaitMs = 2000;

  // Reads the file at path into the store, after any notes already there.
  // A file that does not open, or opens but cannot be held in memory, adds
  // nothing and leaves the store as it was; the result says which. A file
  // held by another is waited for up to busyWaitMs (0: not at all).
  LoadResult Load(const std::string& path, FileBytes bytes = FileBytes::kRead,
                  std::size_t windowBytes = kWindowBytes, int busyWaitMs = kBusyWaitMs);
  // Deletes every note, last to first.
  void Clear();

  int m_nStatus = LOAD_OK;
  std::vector<std::unique_ptr<CVobixNote>> m_notes;
};

}  // namespace vobix
