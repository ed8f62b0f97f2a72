// vobix-export: loads a note database file exactly as the viewer does and
// either prints what it holds as JSON or writes each note's first bitmap as
// the .bmp file Save As would write.
//
//   vobix-export --json NOTEDB
//   vobix-export NOTEDB OUTDIR
//
// Exit status: 0 when the file opened (whatever its load status), 1 when a
// .bmp file could not be written, 2 when the file could not be opened, 64 for
// a wrong command line.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>

#include "bitmap/vobix_bitmap.h"
#include "notedb/load_status.h"
#include "notedb/vobix_database.h"
#include "platform/file_time.h"
#include "platform/message_sink.h"
#include "tools/export/export_json.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitWriteFailed = 1;
constexpr int kExitCannotOpen = 2;
constexpr int kExitUsage = 64;  // EX_USAGE

constexpr const char* kUsage =
    "Usage: vobix-export --json NOTEDB\n"
    "       vobix-export NOTEDB OUTDIR\n\n";

// Load writes the file's last-write time only once the file has opened; a
// time no file system gives (the year 60056) tells the two outcomes apart.
constexpr vobix::FILETIME kNotOpened{0xFFFFFFFFu, 0xFFFFFFFFu};

void printMessages(const std::vector<std::string>& messages, std::size_t from = 0) {
  for (std::size_t i = from; i < messages.size(); ++i) std::cerr << messages[i] << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Loads a Vobix! note database file as the viewer does; prints it as JSON or "
               "exports each note's first bitmap as OUTDIR/Vobix!_<n>.bmp.",
               "vobix-export"};
  bool json = false;
  std::string notedb;
  std::string outdir;
  app.add_flag("--json", json, "Print the notes as one JSON object");
  app.add_option("NOTEDB", notedb, "Note database file")->required();
  app.add_option("OUTDIR", outdir, "Folder for the .bmp files");

  const auto usageError = [&app](const std::string& what) {
    std::cerr << "vobix-export: " << what << "\n\n" << kUsage << app.help();
    return kExitUsage;
  };
  // CLI11 reports through exceptions; they end here, at the program's edge.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << kUsage << app.help();
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    return usageError(e.what());
  }
  if (json && !outdir.empty()) return usageError("--json takes no OUTDIR");
  if (!json && outdir.empty()) return usageError("OUTDIR is required without --json");

  vobix::CollectingMessageSink sink;
  vobix::CVobixDatabase db;
  vobix::FILETIME lastWrite = kNotOpened;
  db.Clear();
  const bool loaded = db.Load(notedb, &lastWrite, sink);
  const bool opened = !(lastWrite == kNotOpened);
  printMessages(sink.messages());

  if (json) {
    const auto report = vobix::LoadReportJson(db, loaded, sink.messages());
    // A path that is not UTF-8 can reach a message; replace such bytes rather
    // than fail.
    std::cout << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    return opened ? kExitOk : kExitCannotOpen;
  }
  if (!opened) return kExitCannotOpen;
  if (db.m_nStatus != vobix::LOAD_OK) std::cerr << vobix::LoadStatusText(db.m_nStatus) << '\n';

  std::error_code ec;
  std::filesystem::create_directories(outdir, ec);
  int status = kExitOk;
  for (std::size_t i = 0; i < db.m_notes.size(); ++i) {
    const vobix::CVobixBitmap* bitmap = db.m_notes[i]->FirstBitmap();
    if (bitmap == nullptr) continue;
    const std::string path = (std::filesystem::path(outdir) / ("Vobix!_" + std::to_string(i + 1) + ".bmp")).string();
    vobix::CollectingMessageSink writeSink;
    bitmap->WriteBmp(path, writeSink);
    if (writeSink.messages().empty()) {
      std::cout << path << '\n';
    } else {
      printMessages(writeSink.messages());
      status = kExitWriteFailed;
    }
  }
  return status;
}
