/*
 * Chooses between A4 and letter paper from the user's settings. ReadPaperSources collects
 * environment variables and file contents into a PaperSources, and ChoosePaperSize decides from
 * that struct, trying one source after another until one yields a paper. Names, in variables or
 * files, go through PaperSizeFromName; locales go through PaperSizeOfLocale, which prefers a
 * measured width to the territory code.
 */
#include "platform/paper_size.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vobix {
namespace {

std::string Lowered(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which a plain char above 127 can have, hence the
  // cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the caller's text; text of blanks alone becomes empty.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The paper named by the first word of a papersize file's first line that is
// neither empty nor a comment.
std::optional<PaperSize> PaperOfFile(const std::string& contents) {
  std::istringstream in(contents);
  for (std::string line; std::getline(in, line);) {
    const std::string_view text = Trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    // The first usable line decides even when its paper is unknown: "legal" followed by "a4" gives
    // nullopt. Without a blank in the line, find_first_of returns npos and substr takes all of it.
    return PaperSizeFromName(text.substr(0, text.find_first_of(" \t")));
  }
  return std::nullopt;
}

// Territories whose locales print on letter paper.
bool LetterTerritory(std::string_view territory) {
  static constexpr std::array<std::string_view, 16> kLetter = {
      "US", "CA", "MX", "CL", "CO", "VE", "PH", "PR", "CR", "GT", "SV", "NI", "PA", "DO", "BZ", "BO"};
  // The comparison is exact, so a lower-case "us" is not found.
  return std::find(kLetter.begin(), kLetter.end(), territory) != kLetter.end();
}

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset, so the next source gets its turn.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // A papersize file is one short line; more is never read.
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer ends the read early; gcount tells how many bytes arrived, and
  // the zero filling after them is cut off.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace

std::optional<PaperSize> PaperSizeFromName(std::string_view name) {
  const std::string lowered = Lowered(Trimmed(name));
  if (lowered == "a4") return PaperSize::kA4;
  if (lowered == "letter") return PaperSize::kLetter;
  return std::nullopt;
}

const char* PaperSizeName(PaperSize paper) { return paper == PaperSize::kLetter ? "letter" : "a4"; }

std::optional<PaperSize> PaperSizeOfLocale(const std::string& locale) {
  if (locale.empty()) return std::nullopt;
  if (const std::optional<unsigned> width = LocalePaperWidth(locale)) {
    // Letter is 216 mm wide, A4 210 mm.
    return *width == 216 ? PaperSize::kLetter : PaperSize::kA4;
  }
  // language_TERRITORY.codeset@modifier
  const std::size_t underscore = locale.find('_');
  // Names without a territory, such as "C" or "de", get A4.
  if (underscore == std::string::npos) return PaperSize::kA4;
  const std::size_t end = locale.find_first_of(".@", underscore + 1);
  // In "en_US.UTF-8" the underscore is at 2 and the dot at 5, so 5 - 2 - 1 = 2 characters are
  // taken: "US". With neither mark, npos takes the rest of the name.
  const std::string territory = locale.substr(underscore + 1, end == std::string::npos ? end : end - underscore - 1);
  return LetterTerritory(territory) ? PaperSize::kLetter : PaperSize::kA4;
}

PaperSize ChoosePaperSize(const PaperSources& s) {
  const auto fromFile = [](const std::optional<std::string>& text) {
    return text ? PaperOfFile(*text) : std::nullopt;
  };
  const auto fromLocale = [](const std::optional<std::string>& name) {
    return name ? PaperSizeOfLocale(*name) : std::nullopt;
  };
  // An unknown name such as "legal" gives nullopt here and leaves the choice to the later sources.
  std::optional<PaperSize> paper = s.papersize ? PaperSizeFromName(*s.papersize) : std::nullopt;
  if (!paper) paper = fromFile(s.paperconfFile);
  if (!paper) paper = fromFile(s.userPapersize);
  // A non-empty locale name always yields a paper, so once LC_ALL is set, LC_PAPER, the system
  // file and LANG are not consulted.
  if (!paper) paper = fromLocale(s.localeAll);
  if (!paper) paper = fromLocale(s.localePaper);
  if (!paper) paper = fromFile(s.systemPapersize);
  if (!paper) paper = fromLocale(s.lang);
  return paper.value_or(PaperSize::kA4);
}

PaperSources ReadPaperSources() {
  PaperSources s;
  s.papersize = Variable("PAPERSIZE");
  if (const std::optional<std::string> file = Variable("PAPERCONF")) s.paperconfFile = FileText(*file);
  // When XDG_CONFIG_HOME is set, the folder under HOME is not tried, even if no papersize file
  // opens there.
  if (const std::optional<std::string> config = Variable("XDG_CONFIG_HOME")) {
    s.userPapersize = FileText(*config + "/papersize");
  } else if (const std::optional<std::string> home = Variable("HOME")) {
    s.userPapersize = FileText(*home + "/.config/papersize");
  }
  s.localeAll = Variable("LC_ALL");
  s.localePaper = Variable("LC_PAPER");
  s.systemPapersize = FileText("/etc/papersize");
  s.lang = Variable("LANG");
  return s;
}

// Nothing is cached: each call reads the variables and files again.
PaperSize DefaultPaperSize() { return ChoosePaperSize(ReadPaperSources()); }

}  // namespace vobix
