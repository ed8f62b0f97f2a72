#pragma once

#include <optional>
#include <string>
#include <string_view>

// The paper sizes a document of notes is laid out on, and the one the user's
// system prefers.

namespace vobix {

enum class PaperSize { kA4, kLetter };

// "a4" or "letter" (any letter case, surrounding blanks ignored); nullopt for
// any other name.
[[nodiscard]] std::optional<PaperSize> PaperSizeFromName(std::string_view name);
[[nodiscard]] const char* PaperSizeName(PaperSize paper);

// The paper of a locale such as "en_US.UTF-8": the locale's own paper
// measurements when the locale is installed, otherwise its territory (the
// Americas' letter countries and the Philippines take letter); nullopt for
// an empty name.
[[nodiscard]] std::optional<PaperSize> PaperSizeOfLocale(const std::string& locale);

// Where the preferred paper is looked for. Unset variables and files that do
// not open are nullopt.
struct PaperSources {
  std::optional<std::string> papersize;        // $PAPERSIZE
  std::optional<std::string> paperconfFile;    // the file $PAPERCONF names
  std::optional<std::string> userPapersize;    // $XDG_CONFIG_HOME/papersize (~/.config)
  std::optional<std::string> localeAll;        // $LC_ALL
  std::optional<std::string> localePaper;      // $LC_PAPER
  std::optional<std::string> systemPapersize;  // /etc/papersize
  std::optional<std::string> lang;             // $LANG
};

// The first of these that names a4 or letter wins: $PAPERSIZE, the paperconf
// files the user chose ($PAPERCONF, then ~/.config/papersize), the locale's
// paper where LC_ALL or LC_PAPER sets it, /etc/papersize, the paper of $LANG's
// locale; A4 when none does. A papersize file names its paper as the first
// word of its first line that is not a comment (#).
[[nodiscard]] PaperSize ChoosePaperSize(const PaperSources& sources);

// The paper width in millimetres that the system's own description of the
// locale gives, when the system has the locale installed; nullopt otherwise
// (and where the system keeps no such description).
[[nodiscard]] std::optional<unsigned> LocalePaperWidth(const std::string& locale);

// The sources as this process sees them.
[[nodiscard]] PaperSources ReadPaperSources();

// ChoosePaperSize(ReadPaperSources()).
[[nodiscard]] PaperSize DefaultPaperSize();

}  // namespace vobix
