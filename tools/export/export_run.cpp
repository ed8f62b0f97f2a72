#include "tools/export/export_run.h"

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "app/export_job.h"
#include "app/outcome_messages.h"
#include "notedb/load_status.h"
#include "notedb/vobix_database.h"
#include "platform/console.h"
#include "platform/memory_pages.h"
#include "platform/paths.h"
#include "platform/terminal_text.h"
#include "tools/export/export_json.h"
#include "tools/export/export_pdf.h"

namespace vobix {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> g_stopSignal{0};

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// Standard error, one message a line, with a progress line on a terminal
// that messages clear before they are printed, and so do the paths when
// standard output goes to the same terminal.
class Console {
 public:
  Console(TextOutput& out, std::FILE* err, const ExportOptions& options)
      : out_(out),
        err_(err),
        progress_(options.progress && !options.quiet),
        outOnSameTerminal_(options.outOnSameTerminal),
        delay_(options.progressDelay),
        start_(Clock::now()) {}

  // Writes one path written to standard output.
  void Path(const std::string& path) {
    if (outOnSameTerminal_) ClearProgress();
    out_.Write(path);
    out_.Write("\n");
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
    if (outOnSameTerminal_) std::fflush(out_.stream());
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
  TextOutput& out_;
  std::FILE* err_;
  bool progress_;
  bool outOnSameTerminal_;
  std::chrono::milliseconds delay_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point lastDrawn_{};
};

// Prints each path written, and the messages and reasons of the files and
// the folder that could not be written; stops on a signal.
class ConsoleReport final : public ExportJobReport {
 public:
  explicit ConsoleReport(Console& console) : console_(console) {}

  void Written(const std::string& path) override { console_.Path(path); }
  void Failed(const std::string& path, const std::vector<std::string>& messages,
              const std::string& reason) override {
    for (const std::string& m : messages) console_.Say(m);
    console_.Reason(path, reason);
  }
  void FolderFailed(const std::string& folder, const std::string& reason) override {
    console_.Reason(folder, reason);
  }
  bool StopRequested() override { return g_stopSignal.load() != 0; }

 private:
  Console& console_;
};

// The closing line: "vobix-export: N notes, M files written" and what else happened.
std::string SummaryOf(std::size_t total, const ExportTally& tally, int signal) {
  return "vobix-export: " + ExportRunSummary(total, tally, signal != 0);
}

int WriteFolder(const CVobixDatabase& db, const ExportOptions& options, std::FILE* out,
                Console& console) {
  ConsoleReport report(console);
  ExportJob job(db,
                ExportJobOptions{.outputFolder = options.outputFolder,
                                 .format = options.format,
                                 .scale = options.scale,
                                 .allBitmaps = options.allBitmaps,
                                 .syncAtEnd = options.syncAtEnd},
                report);
  if (!job.Start()) return kExitWriteFailed;
  while (!job.Done()) {
    job.WriteNextNote();
    console.Progress(job.NotesDone(), job.NoteCount());
  }
  std::fflush(out);
  job.Finish();
  const ExportTally& tally = job.Tally();
  const int signal = g_stopSignal.load();
  if (!options.quiet) {
    console.Say(SummaryOf(job.NoteCount(), tally, signal));
  } else {
    console.ClearProgress();
  }
  if (signal != 0) return 128 + signal;
  return tally.failed > 0 || tally.folderFailed ? kExitWriteFailed : kExitOk;
}

// One PDF of every note at options.outputFolder, its folder made when missing.
int WritePdfFile(const CVobixDatabase& db, const ExportOptions& options, std::FILE* out, Console& console) {
  using Status = NotesPdfOutcome::Status;
  const std::string& path = options.outputFolder;
  PdfExportJob job;
  job.path = path;
  job.title = FileNameOf(options.noteFile);
  job.paper = options.paper;
  job.progress = [&console](std::size_t done, std::size_t total) { console.Progress(done, total); };
  job.stopRequested = [] { return g_stopSignal.load() != 0; };
  const NotesPdfOutcome outcome = WriteNotesPdf(db, job);
  if (outcome.status == Status::kFolderFailed) {
    console.Reason(outcome.failedPath, outcome.reason);
    return kExitWriteFailed;
  }
  const bool written = outcome.status == Status::kWritten;
  if (written) {
    console.Path(path);
    std::fflush(out);
  } else if (outcome.status != Status::kStopped) {
    console.Reason(outcome.failedPath, outcome.reason);
  }
  const int signal = g_stopSignal.load();
  ExportTally tally;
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

void RequestExportStop(int signal) { g_stopSignal.store(signal); }

int RunExport(const ExportOptions& options, std::FILE* out, std::FILE* err) {
  CVobixDatabase store;
  return RunExport(options, store, out, err);
}

int RunExport(const ExportOptions& options, CVobixDatabase& db, std::FILE* out, std::FILE* err) {
  TextOutput text(out);
  Console console(text, err, options);
  db.Clear();
  // A file that opened but whose bytes cannot be held counts as not opened;
  // the load says why.
  // The file is loaded once and the program ends: where the system allows,
  // its bytes are mapped rather than copied (the note file stays closed to
  // writers until the export ends). The report needs no pixels: where a
  // whole file costs a page fault per page, it reads through a window.
  const LoadResult load = db.Load(options.noteFile, options.json && !LargeBlocksFillCheaply()
                                                        ? CVobixDatabase::FileBytes::kWithoutPixels
                                                        : CVobixDatabase::FileBytes::kMappedWhereSafe);
  const bool loaded = load.added;
  const bool opened = load.opened();
  const std::vector<std::string> messages = LoadMessages(options.noteFile, load);
  for (const std::string& m : messages) console.Say(m);
  if (!opened) console.Reason(options.noteFile, load.Reason());

  if (options.json) {
    // Written as it is made, with the system's line ends; a path that is not
    // UTF-8 can reach a message, and such bytes are replaced rather than
    // failing.
    WriteLoadReportJson(db, loaded, messages, 2, text.LineEnd(),
                        [&text](std::string_view piece) { text.WriteLaidOut(piece); });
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
