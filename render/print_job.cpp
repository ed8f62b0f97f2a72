#include "render/print_job.h"

#include "notedb/vobix_note.h"
#include "platform/message_sink.h"
#include "render/print_fit.h"

namespace vobix {

namespace {

constexpr char kTooBig[] = "Image too big for printer";
constexpr char kStartDocFailed[] = "StartDoc() failed";
constexpr char kStartPageFailed[] = "StartPage() failed";

}  // namespace

void PrintCurrentNote(CVobixNote* note, PrinterChooser& chooser, MessageSink& messages) {
  if (note == nullptr) {
    return;
  }
  // The note is held across the print dialog's modal loop, during which the
  // change watch does not reload.
  const std::unique_ptr<PrintJob> job = chooser.Choose();
  if (!job) {
    return;
  }
  const PrintPlacement placement =
      ComputePrintPlacement(job->PrintableWidth(), job->PrintableHeight());
  if (placement.scale == 0) {
    messages.Show(kTooBig);
    return;
  }
  if (!job->StartDoc(kPrintJobName)) {
    messages.Show(kStartDocFailed);
    return;
  }
  if (!job->StartPage()) {
    messages.Show(kStartPageFailed);
    return;
  }
  note->Draw(job->Dc(), placement.x, placement.y, placement.scale);
  job->EndPage();
  job->EndDoc();
}

}  // namespace vobix
