#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "app/export_job.h"  // ExportFileName
#include "bitmap/export_image.h"
#include "platform/paper_size.h"

// What vobix-export does once its command line is read: load the note file as
// the viewer does, then print it as JSON or write its bitmaps into a folder.

namespace vobix {

class CVobixDatabase;

// Exit statuses, as --help and the manual page list them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitWriteFailed = 1;   // a file or the output folder could not be written
inline constexpr int kExitCannotOpen = 2;    // the note file could not be opened
inline constexpr int kExitNoNotes = 3;       // the note file opened but holds no notes
inline constexpr int kExitUsage = 64;        // a wrong command line (EX_USAGE)
inline constexpr int kExitInterrupted = 130; // stopped by a signal between two files

struct ExportOptions {
  std::string noteFile;
  std::string outputFolder;  // empty with json; with pdf the PDF file to write
  bool json = false;
  ExportFormat format = ExportFormat::kBmp;
  int scale = 1;
  bool allBitmaps = false;
  bool pdf = false;             // one PDF of every note instead of a file per bitmap
  PaperSize paper = PaperSize::kA4;  // the PDF's paper
  bool quiet = false;           // no summary and no progress display
  bool progress = false;        // a progress display is wanted (standard error is a terminal)
  bool outOnSameTerminal = false;  // the paths go to the terminal the progress line is on
  // How long a job runs before its progress shows.
  std::chrono::milliseconds progressDelay{1000};
  bool syncAtEnd = true;        // flush the written files to the disk once, at the end
};

// Runs one export; the paths written go to `out`, messages to `err`, one a
// line with control bytes escaped. Returns the exit status. The notes are
// loaded into `store`, which holds them after the call: a program that ends
// right after may leave them to the system.
int RunExport(const ExportOptions& options, CVobixDatabase& store, std::FILE* out, std::FILE* err);

// The same with a store of its own, gone when it returns.
int RunExport(const ExportOptions& options, std::FILE* out, std::FILE* err);

// Stops a running export between two files: the signal handlers call it.
void RequestExportStop(int signal);

}  // namespace vobix
