#pragma once

// A note database file made in memory, loaded as the viewer loads a file:
// written into a temporary folder of its own and read back through
// CVobixDatabase::Load. The folder goes when the load has read the bytes; the
// store keeps what it read.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "notedb/vobix_database.h"
#include "tests/platform/temp_dir.h"

namespace vobix::testing {

inline LoadResult LoadNoteBytes(CVobixDatabase& db, std::span<const std::uint8_t> bytes) {
  const TempDir folder;
  const std::string path = folder / "VobixNotes.dat";
  if (folder.path().empty() ||
      !WriteText(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    LoadResult failed;
    failed.failure = LoadResult::Failure::kCannotOpen;
    return failed;
  }
  return db.Load(path);
}

}  // namespace vobix::testing
