/*
 * Steps a PDF document through its notes one page per call, then saves it as a whole. Start must
 * come first, then AddNextPage until Done, then Finish, which ends the document. Failures on the
 * way are only recorded in shared flags; Finish turns them into one outcome, and each of its exits
 * goes through Ended for the clean-up.
 */
#include "render/notes_pdf_job.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_note.h"
#include "platform/careful_save.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "render/notes_pdf.h"

namespace vobix {

NotesPdfJob::NotesPdfJob(std::span<const std::unique_ptr<CVobixNote>> notes, NotesPdfJobOptions options)
    : m_notes(notes), m_options(std::move(options)) {}

NotesPdfJob::~NotesPdfJob() = default;

bool NotesPdfJob::Start() {
  m_started = true;
  const std::string folder = ParentFolder(m_options.path);
  if (!folder.empty() && !MakeFolders(folder, &m_created, &m_folderError)) {
    m_folderFailed = folder;
    m_failed = true;
    return false;
  }
  m_pdf = NotesPdf::Begin(m_options.paper, m_options.title);
  m_failed = m_pdf == nullptr;
  return !m_failed;
}

// A job not yet started counts as done, so AddNextPage never reaches a null m_pdf.
bool NotesPdfJob::Done() const { return !m_started || m_failed || m_stopped || m_next >= m_notes.size(); }

void NotesPdfJob::AddNextPage() {
  if (Done()) return;
  CVobixNote& note = *m_notes[m_next];
  // Pages count from 1: with 3 notes, m_next 2 makes "Note 3 of 3", and the step to 3 ends the
  // job.
  if (!m_pdf->AddNote(note, m_next + 1, m_notes.size())) {
    m_failed = true;
    return;
  }
  // Each note is drawn once: its conversions need not be kept.
  for (const auto& element : note.m_elements) {
    if (element && element->IsKindOf<CVobixBitmap>()) static_cast<const CVobixBitmap&>(*element).ReleaseDib();
  }
  ++m_next;
}

NotesPdfOutcome NotesPdfJob::Finish() {
  using Status = NotesPdfOutcome::Status;
  // Tested before m_failed, which a folder failure sets too and which would report it as
  // kPdfFailed.
  if (!m_folderFailed.empty()) {
    return Ended({Status::kFolderFailed, m_folderFailed, std::strerror(m_folderError)});
  }
  if (m_failed || !m_started) return Ended({Status::kPdfFailed, m_options.path, "the PDF could not be made"});
  // A stop after the last page still counts, and so does finishing with pages left.
  if (m_stopped || m_next < m_notes.size()) return Ended({Status::kStopped, {}, {}});
  const std::vector<std::uint8_t> bytes = m_pdf->Finish();
  if (bytes.empty()) return Ended({Status::kPdfFailed, m_options.path, "the PDF could not be made"});
  return Ended(Save(bytes));
}

NotesPdfOutcome NotesPdfJob::Save(const std::vector<std::uint8_t>& bytes) {
  const std::span<const std::uint8_t> parts[] = {bytes};
  // Cleared so that an older error is not taken for the save's, and copied before later calls can
  // change it.
  errno = 0;
  const SaveResult save = SaveFileCarefully(m_options.path, parts, SaveDurability::kFlushToDisk);
  const int saveError = errno;
  if (save.status == SaveResult::Status::kSaved) return {};
  // The writer says which step failed, not why: the reason is worked out
  // again here, by trying what it tried.
  const int error = save.status == SaveResult::Status::kCannotCreate ? WhyFileNotWritable(m_options.path)
                                                                      : WhyWriteFailed(saveError, bytes.size());
  return {NotesPdfOutcome::Status::kNotWritten, m_options.path,
          error > 0 ? std::strerror(error) : "not a regular file"};
}

NotesPdfOutcome NotesPdfJob::Ended(NotesPdfOutcome outcome) {
  m_pdf.reset();
  if (outcome.status != NotesPdfOutcome::Status::kWritten) RemoveEmptyFolders(m_created);
  m_created.clear();
  return outcome;
}

}  // namespace vobix
