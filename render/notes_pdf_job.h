#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/paper_size.h"

// Writing every note of a store as one PDF file (render/notes_pdf.h), page
// by page: the one job behind `vobix-export --format pdf` and the window's
// File > Export All Notes as PDF, so both write the same bytes for the same
// notes, title and paper. Whoever runs it decides how often to step it and
// when to stop it. The document is saved whole once its last page is made,
// through a temporary file renamed into place and flushed to the disk: a job
// that fails or is stopped leaves no file behind, and a file that was there
// keeps its bytes.

namespace vobix {

class CVobixNote;
class NotesPdf;

struct NotesPdfJobOptions {
  std::string path;   // the PDF file; the folders above it are made when missing
  std::string title;  // the document's title: the note file's name
  PaperSize paper = PaperSize::kA4;
};

// How a job ended.
struct NotesPdfOutcome {
  enum class Status {
    kWritten,
    kStopped,       // stopped before the file was written: nothing was
    kFolderFailed,  // the folder of the file could not be made
    kPdfFailed,     // the PDF library failed
    kNotWritten,    // the document was made but the file could not be written
  };
  Status status = Status::kWritten;
  // With a failure: the path that failed (the file, or the folder that could
  // not be made) and why ("Is a directory").
  std::string failedPath;
  std::string reason;
};

class NotesPdfJob {
 public:
  // The notes outlive the job and are not changed while it runs (a note's
  // converted bitmaps are let go once its page is made; they are converted
  // again when next drawn).
  NotesPdfJob(std::span<const std::unique_ptr<CVobixNote>> notes, NotesPdfJobOptions options);
  ~NotesPdfJob();
  NotesPdfJob(const NotesPdfJob&) = delete;
  NotesPdfJob& operator=(const NotesPdfJob&) = delete;

  // Makes the folders above the file and begins the document; false when
  // either fails (Finish says which and why).
  bool Start();
  // Makes the next note's page; nothing once Done().
  void AddNextPage();
  // Every page made, or the job failed or was stopped.
  [[nodiscard]] bool Done() const;
  // Stops the job: Finish then writes nothing.
  void Stop() { m_stopped = true; }

  // Ends the job: writes the file when every page was made, and otherwise
  // takes the folders it made away again.
  NotesPdfOutcome Finish();

  [[nodiscard]] std::size_t PagesDone() const { return m_next; }
  [[nodiscard]] std::size_t PageCount() const { return m_notes.size(); }

 private:
  NotesPdfOutcome Save(const std::vector<std::uint8_t>& bytes);
  NotesPdfOutcome Ended(NotesPdfOutcome outcome);

  std::span<const std::unique_ptr<CVobixNote>> m_notes;
  NotesPdfJobOptions m_options;
  std::unique_ptr<NotesPdf> m_pdf;
  std::vector<std::string> m_created;  // the folders made for the file
  std::size_t m_next = 0;
  bool m_started = false;
  bool m_failed = false;
  bool m_stopped = false;
  std::string m_folderFailed;  // the folder that could not be made
  int m_folderError = 0;
};

}  // namespace vobix
