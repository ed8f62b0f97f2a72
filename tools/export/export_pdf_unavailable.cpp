#include "tools/export/export_pdf.h"

namespace vobix {

// The build for a system without cairo (the Windows build) makes no PDF: the
// command line refuses --format pdf before any work (tools/export/main.cpp),
// and a job asked for all the same fails at once, writing nothing.

bool PdfAvailable() { return false; }

NotesPdfOutcome WriteNotesPdf(const CVobixDatabase&, const PdfExportJob& job) {
  return {NotesPdfOutcome::Status::kPdfFailed, job.path, kNoPdfInThisBuild};
}

}  // namespace vobix
