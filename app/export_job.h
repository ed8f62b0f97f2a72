#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bitmap/export_image.h"

// Writing the notes' bitmaps into a folder, file by file: the one job behind
// vobix-export and the window's File > Export All Notes. It writes, names and
// reports the files; whoever runs it decides how often to step it, shows what
// it reports and asks it to stop.

namespace vobix {

class CVobixBitmap;
class CVobixDatabase;
class CVobixNote;

struct ExportJobOptions {
  std::string outputFolder;
  ExportFormat format = ExportFormat::kBmp;
  int scale = 1;
  bool allBitmaps = false;  // every bitmap of a note, not only the first
  bool syncAtEnd = true;    // flush the written files to the disk once, at the end
};

// What the job says while it runs.
class ExportJobReport {
 public:
  virtual ~ExportJobReport() = default;
  virtual void Written(const std::string& path) = 0;
  // A file not written: the .bmp writer's own messages (for a .bmp file),
  // then the reason ("Is a directory").
  virtual void Failed(const std::string& path, const std::vector<std::string>& messages,
                      const std::string& reason) = 0;
  // The output folder could not be made or written, or its final sync
  // failed.
  virtual void FolderFailed(const std::string& folder, const std::string& reason) = 0;
  // Asked before every file: true stops the job between two files.
  [[nodiscard]] virtual bool StopRequested() { return false; }
};

// What a job has done so far.
struct ExportTally {
  std::size_t written = 0;
  std::size_t failed = 0;
  std::size_t withoutBitmap = 0;
  bool stopped = false;       // asked to stop, or met an error every later file would meet
  bool folderFailed = false;  // the folder could not be made or written, or not synced
};

// The file name of a note's bitmap: "Vobix!_<n>.<ext>", or with every bitmap
// written "Vobix!_<n>_<k>.<ext>" (n and k counted from 1).
[[nodiscard]] std::string ExportFileName(std::size_t note, std::size_t bitmap, bool allBitmaps,
                                         ExportFormat format);

// The bitmaps of a note the job writes: the first, or all in element order.
[[nodiscard]] std::vector<const CVobixBitmap*> ExportedBitmaps(const CVobixNote& note, bool all);

// One export of every note of a store into a folder. The store outlives the
// job and is not changed while it runs (a converted bitmap is let go once
// written; it is converted again when next drawn).
class ExportJob {
 public:
  ExportJob(const CVobixDatabase& db, ExportJobOptions options, ExportJobReport& report);

  // Makes the folder (and those above it) and checks a file can be made in
  // it; false, reported and with the folders made taken away again, when not.
  bool Start();
  // Writes the next note's files; nothing once Done().
  void WriteNextNote();
  // No note left, or the job stopped.
  [[nodiscard]] bool Done() const { return m_tally.stopped || m_next >= NoteCount(); }
  // Ends the job: the folders made are taken away again when no file was
  // written, and otherwise the files are synced once (when asked for).
  void Finish();

  [[nodiscard]] std::size_t NotesDone() const { return m_next; }
  [[nodiscard]] std::size_t NoteCount() const;
  [[nodiscard]] const ExportTally& Tally() const { return m_tally; }

 private:
  // Writes one bitmap; false when the job must stop after it.
  bool WriteOne(const CVobixBitmap& bitmap, const std::string& path);
  [[nodiscard]] std::string PathOf(std::size_t note, std::size_t bitmap) const;
  // Whether a file of the job is there already, regular and writable: a
  // folder that takes no new files still has such files rewritten in place.
  [[nodiscard]] bool HasFileToRewrite() const;

  const CVobixDatabase& m_db;
  ExportJobOptions m_options;
  ExportJobReport& m_report;
  std::vector<std::string> m_created;
  std::size_t m_next = 0;
  ExportTally m_tally;
};

// What a window's export of all notes came to.
struct ExportAllOutcome {
  ExportTally tally;
  bool cancelled = false;
  // "PATH: REASON" of the first file that failed, or FolderFailure.
  std::string firstFailure;
};

// The window's closing message's line for a folder that failed:
// Folder "PATH": REASON.
[[nodiscard]] std::string FolderFailure(const std::string& folder, const std::string& reason);

// The window's closing message: "Export finished: " (or cancelled, or failed
// when nothing was written), the number of files written and of failures,
// and the first failure's reason on a line of its own.
[[nodiscard]] std::string ExportAllSummary(const ExportAllOutcome& outcome);

// vobix-export's closing line, after its name: "N notes, M files written"
// and what else happened (failures, notes without a bitmap, a stop by a
// signal).
[[nodiscard]] std::string ExportRunSummary(std::size_t notes, const ExportTally& tally, bool interrupted);

}  // namespace vobix
