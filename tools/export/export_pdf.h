#pragma once

#include <functional>
#include <string>

#include "platform/careful_save.h"
#include "platform/paper_size.h"
#include "platform/paths.h"

// vobix-export's PDF: every note of a loaded file as one PDF document, written
// as one file, safely.

namespace vobix {

class CVobixDatabase;

struct PdfExportOutcome {
  enum class Status { kWritten, kStopped, kPdfFailed, kNotWritten };
  Status status = Status::kWritten;
  // With kNotWritten: how the save went, errno right after it, and the size
  // of the document it tried to write.
  SaveResult save;
  int error = 0;
  std::size_t size = 0;
};

struct PdfExportJob {
  std::string path;   // the PDF file to write
  std::string title;  // the document's title: the note file's name
  PaperSize paper = PaperSize::kA4;
  // Called after each page with the pages done and the total.
  std::function<void(std::size_t, std::size_t)> progress;
  // Asked before each page: true stops the job and nothing is written.
  std::function<bool()> stopRequested;
};

// Makes the document and writes it through a temporary file renamed into
// place, flushed to the disk: a failed or stopped job leaves no file behind.
[[nodiscard]] PdfExportOutcome WriteNotesPdf(const CVobixDatabase& db, const PdfExportJob& job);

// The last part of a path ("VobixNotes.dat" of "a/b/VobixNotes.dat").
[[nodiscard]] inline std::string FileNameOf(const std::string& path) {
  std::string name = path;
  while (name.size() > 1 && IsPathSeparator(name.back())) name.pop_back();
  std::size_t start = name.size();
  while (start > 0 && !IsPathSeparator(name[start - 1])) --start;
  return start == 0 ? name : name.substr(start);
}

}  // namespace vobix
