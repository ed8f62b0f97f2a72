#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/paper_size.h"
#include "render/notes_pdf_job.h"  // NotesPdfOutcome

// vobix-export's PDF: every note of a loaded file as one PDF document, written
// as one file by the job the window's Export All Notes runs too. A build for
// a system without the PDF library (the Windows build) makes no PDF.

namespace vobix {

class CVobixDatabase;

struct PdfExportJob {
  std::string path;   // the PDF file to write; the folders above it are made when missing
  std::string title;  // the document's title: the note file's name
  PaperSize paper = PaperSize::kA4;
  // Called after each page with the pages done and the total.
  std::function<void(std::size_t, std::size_t)> progress;
  // Asked before each page and before the file is written: true stops the
  // job and nothing is written.
  std::function<bool()> stopRequested;
};

// Whether this build makes PDF documents.
[[nodiscard]] bool PdfAvailable();

// What a command line asking for a PDF is told by a build that makes none.
inline constexpr const char* kNoPdfInThisBuild = "this build of vobix-export makes no PDF (--format pdf)";

// Runs the job to its end: a failed or stopped job leaves no file behind.
[[nodiscard]] NotesPdfOutcome WriteNotesPdf(const CVobixDatabase& db, const PdfExportJob& job);

}  // namespace vobix
