#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "notedb/load_status.h"
#include "notedb/vobix_note.h"
#include "platform/file_time.h"

namespace vobix {

class MessageSink;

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

  // Reads the file at path into the store, after any notes already there.
  // Puts the file's last-write time into *lastWrite once it has opened.
  // True when this call added at least one note. A file that opens but
  // cannot be held in memory is reported as one that cannot be opened; then
  // *unreadable (when given) says why.
  bool Load(const std::string& path, FILETIME* lastWrite, MessageSink& messages,
            std::string* unreadable = nullptr);
  // The same over a file's bytes already in memory (the status is reset too).
  bool LoadBytes(std::span<const std::uint8_t> bytes, MessageSink& messages);
  // Deletes every note, last to first.
  void Clear();
  // Shows the message for m_nStatus.
  void ShowLoadStatus(MessageSink& messages) const;

  int m_nStatus = LOAD_OK;
  std::vector<std::unique_ptr<CVobixNote>> m_notes;
};

}  // namespace vobix
