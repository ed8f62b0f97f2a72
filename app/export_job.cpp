/*
 * Writes the bitmaps of a store's notes into one folder, a note at a time, and words what came of
 * it. The caller runs Start, then WriteNextNote until Done, then Finish. Each bitmap passes
 * through WriteOne, which has WriteBitmap convert, encode and save it, then records the outcome in
 * m_tally and tells the report. m_created holds the folders Start made, so that they can be taken
 * away again when the job comes to nothing. The functions at the end turn a finished tally into
 * the closing lines of the window and of vobix-export.
 */
#include "app/export_job.h"

#include <cerrno>
#include <cstring>
#include <span>

#include "app/outcome_messages.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_database.h"
#include "platform/careful_save.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace vobix {
namespace {

// strerror may reuse its buffer at the next call, so the text is copied into a string at once.
std::string ReasonText(int error) { return std::strerror(error); }

struct WriteOutcome {
  bool ok = true;
  std::vector<std::string> messages;  // the .bmp writer's own, for a .bmp file
  std::string reason;
  // Stays 0 when the bitmap did not convert or could not be encoded, as nothing was tried on the
  // disk then.
  int error = 0;
};

WriteOutcome WriteBitmap(const CVobixBitmap& bitmap, const std::string& path, ExportFormat format,
                         int scale) {
  WriteOutcome outcome;
  // The converted rows are held while the file is made and written: a .bmp
  // file's rows are written straight from them, with its headers, in one call.
  const HeldDib held = bitmap.Hold();
  ExportFile file;
  if (!held) {
    outcome.ok = false;
    outcome.reason = "no converted bitmap";
    return outcome;
  }
  if (!MakeExportFile(*held.info(), held.pixels(), format, scale, &file, &outcome.reason)) {
    outcome.ok = false;
    return outcome;
  }
  const auto parts = file.Parts();
  // The parts together are the whole file; their total length goes to WhyWriteFailed beside errno.
  std::size_t size = 0;
  for (const auto& part : parts) size += part.size();
  // A batch is flushed to the disk once, at its end, not file by file.
  errno = 0;
  // errno was cleared so that a value left by an earlier call is not taken for this save's. It is
  // read again below, so no call that could change it belongs in between.
  const SaveResult result = SaveFileCarefully(path, parts, SaveDurability::kNoFlush);
  if (result.status == SaveResult::Status::kSaved) return outcome;
  outcome.ok = false;
  // The writer says which step failed, not why: the reason is worked out
  // again here, by trying what it tried.
  outcome.error = result.status == SaveResult::Status::kCannotCreate ? WhyFileNotWritable(path)
                                                                     : WhyWriteFailed(errno, size);
  // Only a positive value is an errno with a text of its own.
  outcome.reason = outcome.error > 0 ? ReasonText(outcome.error) : "not a regular file";
  if (format == ExportFormat::kBmp) {
    for (const char* text : BmpSaveMessages(result)) outcome.messages.emplace_back(text);
  }
  return outcome;
}

}  // namespace

// Note 3, bitmap 2 as PNG gives "Vobix!_3_2.png" with allBitmaps, and "Vobix!_3.png" without,
// where the bitmap number is ignored.
std::string ExportFileName(std::size_t note, std::size_t bitmap, bool allBitmaps,
                           ExportFormat format) {
  std::string name = "Vobix!_" + std::to_string(note);
  if (allBitmaps) name += "_" + std::to_string(bitmap);
  name += format == ExportFormat::kPng ? ".png" : ".bmp";
  return name;
}

// The pointers still belong to the note. Elements of other kinds are passed over, so a position in
// the result counts bitmaps, not elements, and so does the number in the file name.
std::vector<const CVobixBitmap*> ExportedBitmaps(const CVobixNote& note, bool all) {
  std::vector<const CVobixBitmap*> out;
  if (!all) {
    if (const CVobixBitmap* first = note.FirstBitmap()) out.push_back(first);
    return out;
  }
  for (const auto& element : note.m_elements) {
    if (const auto* bitmap = dynamic_cast<const CVobixBitmap*>(element.get())) out.push_back(bitmap);
  }
  return out;
}

// The store and the report are kept by reference and must outlive the job.
ExportJob::ExportJob(const CVobixDatabase& db, ExportJobOptions options, ExportJobReport& report)
    : m_db(db), m_options(std::move(options)), m_report(report) {}

std::size_t ExportJob::NoteCount() const { return m_db.m_notes.size(); }

bool ExportJob::Start() {
  int error = 0;
  // A folder that refuses new files is still accepted when one of the job's files is there to be
  // rewritten. On failure stopped is set too, so Done() holds and WriteNextNote does nothing.
  if (!MakeFolders(m_options.outputFolder, &m_created, &error) ||
      (!CanMakeFileIn(m_options.outputFolder, &error) && !HasFileToRewrite())) {
    m_report.FolderFailed(m_options.outputFolder, ReasonText(error));
    RemoveEmptyFolders(m_created);
    m_created.clear();
    m_tally.folderFailed = true;
    m_tally.stopped = true;
    return false;
  }
  return true;
}

bool ExportJob::HasFileToRewrite() const {
  for (std::size_t i = 0; i < m_db.m_notes.size(); ++i) {
    const std::size_t bitmaps = ExportedBitmaps(*m_db.m_notes[i], m_options.allBitmaps).size();
    for (std::size_t k = 0; k < bitmaps; ++k) {
      if (WritableFileAt(PathOf(i, k))) return true;
    }
  }
  return false;
}

// Takes positions counted from 0, while the file names count from 1: note 0 becomes "Vobix!_1".
std::string ExportJob::PathOf(std::size_t note, std::size_t bitmap) const {
  return JoinPath(m_options.outputFolder,
                  ExportFileName(note + 1, bitmap + 1, m_options.allBitmaps, m_options.format));
}

// m_next moves on only after every bitmap of the note was tried, so a note cut short by a stop is
// not counted by NotesDone.
void ExportJob::WriteNextNote() {
  if (Done()) return;
  const std::size_t index = m_next;
  const std::vector<const CVobixBitmap*> bitmaps =
      ExportedBitmaps(*m_db.m_notes[index], m_options.allBitmaps);
  if (bitmaps.empty()) ++m_tally.withoutBitmap;
  for (std::size_t k = 0; k < bitmaps.size(); ++k) {
    if (m_report.StopRequested()) {
      m_tally.stopped = true;
      return;
    }
    if (!WriteOne(*bitmaps[k], PathOf(index, k))) {
      m_tally.stopped = true;
      return;
    }
  }
  ++m_next;
}

bool ExportJob::WriteOne(const CVobixBitmap& bitmap, const std::string& path) {
  const WriteOutcome outcome = WriteBitmap(bitmap, path, m_options.format, m_options.scale);
  // Each bitmap is written once: its conversion need not be kept.
  bitmap.ReleaseDib();
  if (outcome.ok) {
    ++m_tally.written;
    m_report.Written(path);
    return true;
  }
  ++m_tally.failed;
  m_report.Failed(path, outcome.messages, outcome.reason);
  // When the folder itself has become unwritable, or the disk is full, every
  // later file would fail the same way: one error, and stop.
  int folderError = 0;
  if (FailsEveryLaterWrite(outcome.error)) return false;
  // If the folder still takes files, the failure was this file's own and the job goes on with the
  // next.
  if (!CanMakeFileIn(m_options.outputFolder, &folderError)) {
    if (folderError != 0) m_report.FolderFailed(m_options.outputFolder, ReasonText(folderError));
    return false;
  }
  return true;
}

void ExportJob::Finish() {
  if (m_tally.written == 0 && m_tally.failed > 0) RemoveEmptyFolders(m_created);
  int error = 0;
  // A failed sync leaves the written count as it is and sets folderFailed beside it.
  if (m_tally.written > 0 && m_options.syncAtEnd && !FlushFolderToDisk(m_options.outputFolder, &error)) {
    m_report.FolderFailed(m_options.outputFolder, ReasonText(error));
    m_tally.folderFailed = true;
  }
}

namespace {

// "1 file", "2 files".
std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string FilesWritten(std::size_t n) { return Count(n, "file", "files") + " written"; }

std::string WithoutBitmap(std::size_t n) { return ", " + Count(n, "note", "notes") + " without a bitmap"; }

}  // namespace

std::string FolderFailure(const std::string& folder, const std::string& reason) {
  return "Folder \"" + folder + "\": " + reason;
}

// Cancelled is tested first, so it hides a failure in the opening words. With 3 files written and
// 1 failed the text still opens "Export finished: 3 files written, 1 failed"; "Export failed"
// needs nothing written.
std::string ExportAllSummary(const ExportAllOutcome& outcome) {
  const ExportTally& tally = outcome.tally;
  std::string text = outcome.cancelled                                  ? "Export cancelled: "
                     : tally.written == 0 && !outcome.firstFailure.empty() ? "Export failed: "
                                                                           : "Export finished: ";
  // A folder that could not be made, written or synced is a failure of its
  // own, beside the files that failed.
  const std::size_t failed = tally.failed + (tally.folderFailed ? 1 : 0);
  text += FilesWritten(tally.written) + ", " + std::to_string(failed) + " failed";
  if (tally.withoutBitmap > 0) text += WithoutBitmap(tally.withoutBitmap);
  if (!outcome.firstFailure.empty()) text += "\n" + outcome.firstFailure;
  return text;
}

// Zero counts are left out, apart from the files written: "12 notes, 10 files written, 1 failed, 1
// note without a bitmap". A folder failure is not counted here, unlike in ExportAllSummary.
std::string ExportRunSummary(std::size_t notes, const ExportTally& tally, bool interrupted) {
  std::string summary = Count(notes, "note", "notes") + ", " + FilesWritten(tally.written);
  if (tally.failed > 0) summary += ", " + std::to_string(tally.failed) + " failed";
  if (tally.withoutBitmap > 0) summary += WithoutBitmap(tally.withoutBitmap);
  if (interrupted) summary += ", interrupted";
  return summary;
}

}  // namespace vobix
