#include "tools/export/export_run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/outcome_messages.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/load_status.h"
#include "notedb/vobix_database.h"
#include "platform/careful_save.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "tools/export/export_json.h"
#include "tools/export/export_pdf.h"
#include "tools/export/terminal_text.h"

namespace vobix {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> g_stopSignal{0};

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

std::string reasonText(int error) { return std::strerror(error); }

// Standard error, one message a line, with a progress line on a terminal
// that messages clear before they are printed, and so do the paths when
// standard output goes to the same terminal.
class Console {
 public:
  Console(std::FILE* out, std::FILE* err, const ExportOptions& options)
      : out_(out),
        err_(err),
        progress_(options.progress && !options.quiet),
        outOnSameTerminal_(options.outOnSameTerminal),
        delay_(options.progressDelay),
        start_(Clock::now()) {}

  // Writes one path written to standard output.
  void Path(const std::string& path) {
    if (outOnSameTerminal_) ClearProgress();
    std::fputs(path.c_str(), out_);
    std::fputc('\n', out_);
  }

  void Say(std::string_view message) {
    ClearProgress();
    const std::string line = EscapeForTerminal(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), err_);
    std::fflush(err_);
  }
  void Reason(std::string_view path, std::string_view reason) {
    Say("vobix-export: " + std::string(path) + ": " + std::string(reason));
  }

  void Progress(std::size_t done, std::size_t total) {
    if (!progress_) return;
    const auto now = Clock::now();
    if (now - start_ < delay_ || now - lastDrawn_ < kProgressInterval) return;
    lastDrawn_ = now;
    // The paths before it reach the terminal first.
    if (outOnSameTerminal_) std::fflush(out_);
    std::fprintf(err_, "\rvobix-export: note %zu of %zu (%zu%%)\x1b[K", done, total,
                 total == 0 ? std::size_t{100} : done * 100 / total);
    std::fflush(err_);
    shown_ = true;
  }
  void ClearProgress() {
    if (!shown_) return;
    std::fputs("\r\x1b[K", err_);
    std::fflush(err_);
    shown_ = false;
  }

 private:
  std::FILE* out_;
  std::FILE* err_;
  bool progress_;
  bool outOnSameTerminal_;
  std::chrono::milliseconds delay_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point lastDrawn_{};
};

struct WriteOutcome {
  bool ok = true;
  std::vector<std::string> messages;  // the .bmp writer's own, for a .bmp file
  std::string reason;
  int error = 0;
};

WriteOutcome WriteBitmap(const CVobixBitmap& bitmap, const std::string& path,
                         const ExportOptions& options) {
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
  if (!MakeExportFile(*held.info(), held.pixels(), options.format, options.scale, &file,
                      &outcome.reason)) {
    outcome.ok = false;
    return outcome;
  }
  const auto parts = file.Parts();
  std::size_t size = 0;
  for (const auto& part : parts) size += part.size();
  // A batch is flushed to the disk once, at its end, not file by file.
  errno = 0;
  const SaveResult result = SaveFileCarefully(path, parts, SaveDurability::kNoFlush);
  if (result.status == SaveResult::Status::kSaved) return outcome;
  outcome.ok = false;
  // The writer says which step failed, not why: the reason is worked out
  // again here, by trying what it tried.
  outcome.error = result.status == SaveResult::Status::kCannotCreate
                      ? WhyFileNotWritable(path)
                      : WhyWriteFailed(errno, size);
  outcome.reason = outcome.error > 0 ? reasonText(outcome.error) : "not a regular file";
  if (options.format == ExportFormat::kBmp) {
    for (const char* text : BmpSaveMessages(result)) outcome.messages.emplace_back(text);
  }
  return outcome;
}

std::vector<const CVobixBitmap*> BitmapsOf(const CVobixNote& note, bool all) {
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

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What a folder export has done so far.
struct Tally {
  std::size_t written = 0;
  std::size_t failed = 0;
  std::size_t withoutBitmap = 0;
  bool stopped = false;  // by a signal, or by an error every later file would meet
  int status = kExitOk;
};

// Writes note `index`'s bitmaps into the folder, printing each path written.
void WriteNote(const CVobixNote& note, std::size_t index, const ExportOptions& options,
               Console& console, Tally& tally) {
  const std::vector<const CVobixBitmap*> bitmaps = BitmapsOf(note, options.allBitmaps);
  if (bitmaps.empty()) ++tally.withoutBitmap;
  for (std::size_t k = 0; k < bitmaps.size(); ++k) {
    if (g_stopSignal.load() != 0) {
      tally.stopped = true;
      return;
    }
    const std::string path = JoinPath(
        options.outputFolder, ExportFileName(index + 1, k + 1, options.allBitmaps, options.format));
    const WriteOutcome outcome = WriteBitmap(*bitmaps[k], path, options);
    // Each bitmap is written once: its conversion need not be kept.
    bitmaps[k]->ReleaseDib();
    if (outcome.ok) {
      ++tally.written;
      console.Path(path);
      continue;
    }
    ++tally.failed;
    tally.status = kExitWriteFailed;
    for (const std::string& m : outcome.messages) console.Say(m);
    console.Reason(path, outcome.reason);
    // When the folder itself has become unwritable, or the disk is full,
    // every later file would fail the same way: one error, and stop.
    int folderError = 0;
    if (FailsEveryLaterWrite(outcome.error) || !CanMakeFileIn(options.outputFolder, &folderError)) {
      if (folderError != 0) console.Reason(options.outputFolder, reasonText(folderError));
      tally.stopped = true;
      return;
    }
  }
}

// The closing line: "vobix-export: N notes, M files written" and what else happened.
std::string SummaryOf(std::size_t total, const Tally& tally, int signal) {
  std::string summary = "vobix-export: " + Plural(total, "note", "notes") + ", " +
                        Plural(tally.written, "file", "files") + " written";
  if (tally.failed > 0) summary += ", " + std::to_string(tally.failed) + " failed";
  if (tally.withoutBitmap > 0) {
    summary += ", " + Plural(tally.withoutBitmap, "note", "notes") + " without a bitmap";
  }
  if (signal != 0) summary += ", interrupted";
  return summary;
}

int WriteFolder(const CVobixDatabase& db, const ExportOptions& options, std::FILE* out,
                Console& console) {
  std::vector<std::string> created;
  int error = 0;
  if (!MakeFolders(options.outputFolder, &created, &error) ||
      !CanMakeFileIn(options.outputFolder, &error)) {
    console.Reason(options.outputFolder, reasonText(error));
    RemoveEmptyFolders(created);
    return kExitWriteFailed;
  }

  const std::size_t total = db.m_notes.size();
  Tally tally;
  for (std::size_t i = 0; i < total && !tally.stopped; ++i) {
    WriteNote(*db.m_notes[i], i, options, console, tally);
    console.Progress(i + 1, total);
  }
  std::fflush(out);
  if (tally.written == 0 && tally.failed > 0) RemoveEmptyFolders(created);

  if (tally.written > 0 && options.syncAtEnd && !FlushFolderToDisk(options.outputFolder, &error)) {
    console.Reason(options.outputFolder, reasonText(error));
    tally.status = kExitWriteFailed;
  }
  const int signal = g_stopSignal.load();
  if (!options.quiet) {
    console.Say(SummaryOf(total, tally, signal));
  } else {
    console.ClearProgress();
  }
  if (signal != 0) return 128 + signal;
  return tally.status;
}

// Why the PDF was not written, as the folder export says it of a file.
std::string PdfFailureReason(const PdfExportOutcome& outcome, const std::string& path) {
  if (outcome.status == PdfExportOutcome::Status::kPdfFailed) return "the PDF could not be made";
  const int error = outcome.save.status == SaveResult::Status::kCannotCreate
                        ? WhyFileNotWritable(path)
                        : WhyWriteFailed(outcome.error, outcome.size);
  return error > 0 ? reasonText(error) : "not a regular file";
}

// One PDF of every note at options.outputFolder, its folder made when missing.
int WritePdfFile(const CVobixDatabase& db, const ExportOptions& options, std::FILE* out, Console& console) {
  const std::string& path = options.outputFolder;
  const std::string folder = ParentFolder(path);
  std::vector<std::string> created;
  int error = 0;
  if (!folder.empty() && !MakeFolders(folder, &created, &error)) {
    console.Reason(folder, reasonText(error));
    return kExitWriteFailed;
  }
  PdfExportJob job;
  job.path = path;
  job.title = FileNameOf(options.noteFile);
  job.paper = options.paper;
  job.progress = [&console](std::size_t done, std::size_t total) { console.Progress(done, total); };
  job.stopRequested = [] { return g_stopSignal.load() != 0; };
  const PdfExportOutcome outcome = WriteNotesPdf(db, job);
  const bool written = outcome.status == PdfExportOutcome::Status::kWritten;
  if (written) {
    console.Path(path);
    std::fflush(out);
  } else {
    RemoveEmptyFolders(created);
    if (outcome.status != PdfExportOutcome::Status::kStopped) console.Reason(path, PdfFailureReason(outcome, path));
  }
  const int signal = g_stopSignal.load();
  Tally tally;
  tally.written = written ? 1 : 0;
  tally.failed = written || signal != 0 ? 0 : 1;
  if (!options.quiet) {
    console.Say(SummaryOf(db.m_notes.size(), tally, signal));
  } else {
    console.ClearProgress();
  }
  if (signal != 0) return 128 + signal;
  return written ? kExitOk : kExitWriteFailed;
}

}  // namespace

std::string ExportFileName(std::size_t note, std::size_t bitmap, bool allBitmaps,
                           ExportFormat format) {
  std::string name = "Vobix!_" + std::to_string(note);
  if (allBitmaps) name += "_" + std::to_string(bitmap);
  name += format == ExportFormat::kPng ? ".png" : ".bmp";
  return name;
}

void RequestExportStop(int signal) { g_stopSignal.store(signal); }

int RunExport(const ExportOptions& options, std::FILE* out, std::FILE* err) {
  Console console(out, err, options);
  CVobixDatabase db;
  db.Clear();
  // A file that opened but whose bytes cannot be held counts as not opened;
  // the load says why.
  const LoadResult load = db.Load(options.noteFile);
  const bool loaded = load.added;
  const bool opened = load.opened();
  const std::vector<std::string> messages = LoadMessages(options.noteFile, load);
  for (const std::string& m : messages) console.Say(m);
  if (!opened) console.Reason(options.noteFile, load.Reason());

  if (options.json) {
    // Written as it is made; a path that is not UTF-8 can reach a message,
    // and such bytes are replaced rather than failing.
    WriteLoadReportJson(db, loaded, messages, 2,
                        [out](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), out); });
    std::fflush(out);
  }
  if (!opened) return kExitCannotOpen;
  if (!options.json && load.status != LOAD_OK) console.Say(LoadStatusText(load.status));
  if (db.m_notes.empty()) {
    console.Say("vobix-export: no notes found in " + options.noteFile);
    return kExitNoNotes;
  }
  if (options.json) return kExitOk;
  if (options.pdf) return WritePdfFile(db, options, out, console);
  return WriteFolder(db, options, out, console);
}

}  // namespace vobix
