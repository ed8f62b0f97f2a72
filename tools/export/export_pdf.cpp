/*
 * Makes the PDF a page at a time, polling for a stop between pages; Finish is reached even after a
 * failed start or a stop, and gives the outcome.
 */
#include "tools/export/export_pdf.h"

#include "notedb/vobix_database.h"

namespace vobix {

bool PdfAvailable() { return true; }

NotesPdfOutcome WriteNotesPdf(const CVobixDatabase& db, const PdfExportJob& job) {
  NotesPdfJob pdf(db.m_notes, NotesPdfJobOptions{.path = job.path, .title = job.title, .paper = job.paper});
  const auto stopRequested = [&job] { return job.stopRequested && job.stopRequested(); };
  if (pdf.Start()) {
    while (!pdf.Done()) {
      if (stopRequested()) {
        pdf.Stop();
        break;
      }
      const std::size_t before = pdf.PagesDone();
      pdf.AddNextPage();
      if (job.progress && pdf.PagesDone() > before) job.progress(pdf.PagesDone(), pdf.PageCount());
    }
    // Catches a stop asked for during the last page, before Finish.
    if (stopRequested()) pdf.Stop();
  }
  return pdf.Finish();
}

}  // namespace vobix
