// vobix-export: loads a note database file exactly as the viewer does and
// either prints what it holds as JSON or writes the notes' bitmaps as the .bmp
// files Save As would write, or as PNG files.

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/console.h"
#include "platform/paper_size.h"
#include "notedb/vobix_database.h"
#include "tools/export/export_pdf.h"
#include "tools/export/export_run.h"
#include "platform/terminal_text.h"

#ifndef VOBIX_VERSION
#define VOBIX_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: vobix-export --json NOTEDB\n"
    "       vobix-export NOTEDB OUTDIR\n"
    "       vobix-export [--format bmp|png] [--scale N] [--all-bitmaps] [--quiet] NOTEDB OUTDIR\n"
    "       vobix-export --format pdf [--page a4|letter] [--quiet] NOTEDB OUT.pdf\n"
    "       vobix-export --help | --version\n\n";

constexpr const char* kFooter =
    "Files are named OUTDIR/Vobix!_<n>.<ext> (n counts notes from 1), with\n"
    "--all-bitmaps OUTDIR/Vobix!_<n>_<k>.<ext> (k counts a note's bitmaps from 1).\n"
    "With --format pdf every note is one page of OUT.pdf, in file order, on the\n"
    "locale's paper (PAPERSIZE, paperconf's files, LC_PAPER) unless --page says.\n"
    "Each path written goes to standard output; messages, the reasons for\n"
    "failures and a closing summary go to standard error, and on a terminal a\n"
    "progress line shows while a long job runs.\n\n"
    "Exit status:\n"
    "  0    the file opened and every file was written\n"
    "  1    a file, or the output folder, could not be written\n"
    "  2    the note file could not be opened\n"
    "  3    the note file opened but holds no notes\n"
    "  64   a wrong command line\n"
    "  130  interrupted (128 + the signal's number); the files written so far are whole\n";

void onStopSignal(int signal) { vobix::RequestExportStop(signal); }

// The command line's options, read into `options`, `format` and `version`.
void AddOptions(CLI::App& app, vobix::ExportOptions& options, std::string& format, std::string& page,
                bool& version) {
  app.add_flag("--json", options.json, "Print the notes as one JSON object");
  app.add_option("--format", format,
                 vobix::PdfAvailable() ? "File format: bmp (default, as Save As writes) or png, a file per note; "
                                         "pdf, one document of every note"
                                       : "File format: bmp (default, as Save As writes) or png, a file per note "
                                         "(this build makes no PDF)")
      ->check(CLI::IsMember({"bmp", "png", "pdf"}));
  app.add_option("--page", page, "The PDF's paper: a4 or letter (default: the locale's)")
      ->check(CLI::IsMember({"a4", "letter"}));
  app.add_option("--scale", options.scale,
                 "Enlarge each handheld pixel to an exact N x N block, 1 to 32 (default 1)")
      ->check(CLI::Range(1, vobix::kMaxExportScale));
  app.add_flag("--all-bitmaps", options.allBitmaps,
               "Write every bitmap of a note, not only the first");
  app.add_flag("-q,--quiet", options.quiet, "No summary and no progress line");
  app.add_flag("--version", version, "Print the version and exit");
  app.add_option("NOTEDB", options.noteFile, "Note database file");
  app.add_option("OUTDIR", options.outputFolder,
                 "Folder for the files (made when missing); with --format pdf the PDF file");
  app.footer(kFooter);
}

// What is wrong with a command line whose options each parsed; empty when
// nothing is.
std::string MisuseOf(const vobix::ExportOptions& options, const std::string& format,
                     const std::string& page) {
  // Said before anything else is looked at: no other option makes it work.
  if (format == "pdf" && !vobix::PdfAvailable()) return vobix::kNoPdfInThisBuild;
  if (options.noteFile.empty()) return "NOTEDB is required";
  const bool exportOptions = format != "bmp" || options.scale != 1 || options.allBitmaps || !page.empty();
  if (options.json && !options.outputFolder.empty()) return "--json takes no OUTDIR";
  if (options.json && exportOptions) {
    return "--format, --scale and --all-bitmaps go with OUTDIR, not --json";
  }
  if (!options.json && options.outputFolder.empty()) return "OUTDIR is required without --json";
  if (format == "pdf" && (options.scale != 1 || options.allBitmaps)) {
    return "--scale and --all-bitmaps do not go with --format pdf";
  }
  if (format != "pdf" && !page.empty()) return "--page goes with --format pdf";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Loads a Vobix! note database file as the viewer does; prints it as JSON or "
               "exports the notes' bitmaps into OUTDIR.",
               "vobix-export"};
  vobix::ExportOptions options;
  std::string format = "bmp";
  std::string page;
  bool version = false;
  AddOptions(app, options, format, page, version);
  // A path that starts with '/' is a path, never an option, on every system.
  app.allow_windows_style_options(false);

  // What was wrong and where to read more; the help itself is for --help.
  const auto usageError = [](const std::string& what) {
    std::cerr << "vobix-export: " << vobix::EscapeForTerminal(what) << "\n"
              << "Try 'vobix-export --help' for more information.\n";
    return vobix::kExitUsage;
  };
  // CLI11 reports through exceptions; they end here, at the program's edge.
  try {
    // CLI11 takes the arguments last first.
    std::vector<std::string> arguments = vobix::CommandLineArguments(argc, argv);
    std::reverse(arguments.begin(), arguments.end());
    app.parse(arguments);
  } catch (const CLI::CallForHelp&) {
    vobix::TextOutput(stdout).Write(std::string(kUsage) + app.help());
    return vobix::kExitOk;
  } catch (const CLI::ParseError& e) {
    return usageError(e.what());
  }
  if (version) {
    vobix::TextOutput(stdout).Write(std::string("vobix-export ") + VOBIX_VERSION + "\n");
    return vobix::kExitOk;
  }
  if (const std::string misuse = MisuseOf(options, format, page); !misuse.empty()) {
    return usageError(misuse);
  }
  options.format = format == "png" ? vobix::ExportFormat::kPng : vobix::ExportFormat::kBmp;
  options.pdf = format == "pdf";
  options.paper = vobix::PaperSizeFromName(page).value_or(vobix::DefaultPaperSize());
  options.progress = vobix::IsTerminal(stderr);
  // Descriptors 1 and 2: standard output and standard error.
  options.outOnSameTerminal = vobix::SameTerminal(1, 2);
  vobix::OnStopRequest(onStopSignal);
  // The loaded notes are left to the system, which takes the whole heap
  // back at exit: freeing a large file's notes one by one costs some
  // milliseconds, several times that under a slow heap (Wine's).
  auto store = std::make_unique<vobix::CVobixDatabase>();
  const int status = vobix::RunExport(options, *store, stdout, stderr);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}
