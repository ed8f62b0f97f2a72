// libFuzzer target: `vobix-viewer --check-setup` over a set-up made of the
// input, and its report checked to be whole, plain text: every byte printable
// UTF-8 or a line break, and the last line the Result line.
//
// The input: byte 0 chooses the mode (odd: the note file is named, as
// `--check-setup FILE` names it); the rest is the settings file (.reg), the
// users file and the note file, in that order, split at "\n@@\n". "$D" in the
// first two stands for the set-up's folder, which holds the install-aide
// library as home/InstAide.dll and the note file as user/Vobix/VobixDB.pdb.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/setup_check.h"
#include "platform/posix/library_loader.h"
#include "platform/posix/registry.h"
#include "platform/terminal_text.h"

#ifndef VOBIX_FUZZ_INSTAIDE
#error "VOBIX_FUZZ_INSTAIDE names the install-aide library to copy into the set-up"
#endif

namespace {

namespace fs = std::filesystem;

// The set-up's folder, made once per process and removed at its end.
struct Folder {
  Folder() {
    std::string name = (fs::temp_directory_path() / "vobix-fuzz-setup-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    path = name;
    fs::create_directories(path / "home");
    fs::create_directories(path / "user/Vobix");
    fs::copy_file(VOBIX_FUZZ_INSTAIDE, path / "home/InstAide.dll");
    ::setenv("VOBIX_INSTAIDE_USERS", (path / "users").c_str(), 1);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

void Write(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Substitute(std::string_view text, const std::string& folder) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.substr(at, 2) == "$D") {
      out += folder;
      ++at;
    } else {
      out += text[at];
    }
  }
  return out;
}

// The report is text for any input: printable UTF-8 and line breaks, ending
// with the Result line.
bool Whole(const std::string& report) {
  if (!vobix::IsUtf8(report)) return false;
  for (const char c : report) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\n' && (byte < 0x20 || byte == 0x7F)) return false;
  }
  if (report.size() < 2 || report.back() != '\n') return false;
  const std::size_t end = report.rfind('\n', report.size() - 2);
  return std::string_view(report).substr(end == std::string::npos ? 0 : end + 1).starts_with("Result: ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folder folder;
  static vobix::DlLibraryLoader libraries;
  if (size == 0) return 0;
  const bool named = (data[0] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string_view> parts;
  for (int i = 0; i < 2; ++i) {
    const std::size_t split = rest.find("\n@@\n");
    parts.push_back(rest.substr(0, split));
    rest = split == std::string_view::npos ? std::string_view() : rest.substr(split + 4);
  }
  parts.push_back(rest);

  const std::string dir = folder.path.string();
  const fs::path settings = folder.path / "settings.reg";
  const fs::path noteFile = folder.path / "user/Vobix/VobixDB.pdb";
  Write(settings, Substitute(parts[0], dir));
  Write(folder.path / "users", Substitute(parts[1], dir));
  Write(noteFile, parts[2]);

  const std::vector<std::string> candidates{settings.string()};
  vobix::RegFileRegistry registry(candidates);
  std::string report;
  vobix::CheckSetup(vobix::SetupCheckPlatform{registry, candidates, false, libraries}, &report,
                    named ? noteFile.string() : std::string());
  if (!Whole(report)) __builtin_trap();
  return 0;
}
