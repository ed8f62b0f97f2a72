#include "tools/export/export_pdf.h"

#include <cerrno>
#include <span>
#include <vector>

#include "notedb/vobix_database.h"
#include "platform/careful_save.h"
#include "render/notes_pdf.h"

namespace vobix {

PdfExportOutcome WriteNotesPdf(const CVobixDatabase& db, const PdfExportJob& job) {
  using Status = PdfExportOutcome::Status;
  const NotesPdfBytes pdf = MakeNotesPdf(db.m_notes, job.paper, job.title, job.progress, job.stopRequested);
  PdfExportOutcome outcome;
  if (pdf.status == NotesPdfBytes::Status::kStopped) outcome.status = Status::kStopped;
  if (pdf.status == NotesPdfBytes::Status::kFailed) outcome.status = Status::kPdfFailed;
  if (pdf.status != NotesPdfBytes::Status::kMade) return outcome;
  const std::span<const std::uint8_t> parts[] = {pdf.bytes};
  errno = 0;
  outcome.save = SaveFileCarefully(job.path, parts, SaveDurability::kFlushToDisk);
  outcome.error = errno;
  outcome.size = pdf.bytes.size();
  if (outcome.save.status != SaveResult::Status::kSaved) outcome.status = Status::kNotWritten;
  return outcome;
}

}  // namespace vobix
