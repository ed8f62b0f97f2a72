#include "tools/export/export_pdf.h"

namespace vobix {

// The build for a system without cairo (the Windows build) makes no PDF:
// --format pdf fails as a PDF that could not be made.
PdfExportOutcome WriteNotesPdf(const CVobixDatabase&, const PdfExportJob&) {
  PdfExportOutcome outcome;
  outcome.status = PdfExportOutcome::Status::kPdfFailed;
  return outcome;
}

}  // namespace vobix
