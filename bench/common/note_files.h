#pragma once

// What the benchmarks share to set up their note files: a temporary folder of
// their own, and a large note database written record by record, so that a
// file of hundreds of megabytes is never held whole in memory.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/notedb_writer/notedb_writer.h"

namespace vobix::bench {

// A new folder under the system's temporary folder, named `prefix` and six
// random characters; nothing when it cannot be made.
inline std::optional<std::filesystem::path> MakeTempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return std::filesystem::path(pattern);
}

// A note database of `notes` records whose bodies are `bodies` in turn, with
// record ids from 1000. False when it cannot be written.
inline bool WriteNoteFile(const std::filesystem::path& path, const std::vector<writer::Bytes>& bodies,
                          int notes) {
  if (bodies.empty() && notes > 0) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const writer::Bytes leading = writer::NoteDb().bytes();
  bool ok = std::fwrite(leading.data(), 1, leading.size(), file) == leading.size();
  for (int i = 0; ok && i < notes; ++i) {
    const writer::Bytes record =
        writer::Record(1000 + i).body(bodies[static_cast<std::size_t>(i) % bodies.size()]).bytes();
    ok = std::fwrite(record.data(), 1, record.size(), file) == record.size();
  }
  return std::fclose(file) == 0 && ok;
}

}  // namespace vobix::bench
