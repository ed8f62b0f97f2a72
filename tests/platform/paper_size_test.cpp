// Which paper a document of notes is laid out on when the user names none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paper_size.h"

namespace vobix {
namespace {

TEST(PaperSize, NamesAndLocales) {
  EXPECT_EQ(PaperSizeFromName("a4"), PaperSize::kA4);
  // Blanks and line ends around a name do not count, nor does letter case, so text read from a
  // file can be passed in as it is.
  EXPECT_EQ(PaperSizeFromName(" Letter\n"), PaperSize::kLetter);
  EXPECT_EQ(PaperSizeFromName("legal"), std::nullopt);
  EXPECT_EQ(PaperSizeFromName(""), std::nullopt);
  struct Case {
    std::string locale;
    // Empty when the locale names no paper, which is not the same as A4: C and POSIX have no
    // territory and still give A4, while an empty locale leaves the choice to others.
    std::optional<PaperSize> paper;
  };
  // Installed or not, a locale's territory decides: this machine may hold
  // none of them but C.
  const std::vector<Case> cases = {
      {"en_US.UTF-8", PaperSize::kLetter}, {"fr_CA", PaperSize::kLetter},  {"es_MX.UTF-8@euro", PaperSize::kLetter},
      {"en_GB.UTF-8", PaperSize::kA4},     {"de_DE.UTF-8", PaperSize::kA4}, {"C", PaperSize::kA4},
      {"C.UTF-8", PaperSize::kA4},         {"POSIX", PaperSize::kA4},       {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PaperSizeOfLocale(c.locale), c.paper) << c.locale;
}

TEST(PaperSize, FirstSourceThatNamesAPaperWins) {
  struct Case {
    const char* what;
    // Filled by position in the rows below, in order of rank, so moving a field would give the
    // texts to the wrong sources.
    PaperSources sources;
    PaperSize paper;
  };
  const std::optional<std::string> no;
  const std::optional<std::string> us = "en_US.UTF-8";
  const std::optional<std::string> de = "de_DE.UTF-8";
  // Columns: PAPERSIZE, $PAPERCONF's file, ~/.config/papersize, LC_ALL,
  // LC_PAPER, /etc/papersize, LANG.
  const std::vector<Case> cases = {
      {"nothing set", {no, no, no, no, no, no, no}, PaperSize::kA4},
      {"PAPERSIZE over all", {"letter", "a4\n", "a4", de, de, "a4", de}, PaperSize::kLetter},
      {"unknown PAPERSIZE passed over", {"b5", no, no, no, no, no, us}, PaperSize::kLetter},
      {"PAPERCONF's file, comments and blanks first", {no, "# paper\n\n  letter  # here\n", no, de, no, no, no},
       PaperSize::kLetter},
      {"the user's file over the locale", {no, no, "a4\n", no, us, no, no}, PaperSize::kA4},
      {"LC_ALL over LC_PAPER", {no, no, no, us, de, no, no}, PaperSize::kLetter},
      {"LC_PAPER over /etc/papersize", {no, no, no, no, us, "a4\n", no}, PaperSize::kLetter},
      {"/etc/papersize over LANG", {no, no, no, no, no, "letter\n", de}, PaperSize::kLetter},
      {"LANG last", {no, no, no, no, no, "# nothing\n", us}, PaperSize::kLetter},
      {"an empty file names nothing", {no, "", no, no, no, no, us}, PaperSize::kLetter},
  };
  // In the rows about rank a lower source names the other paper, so a wrong order changes the
  // result. The rows where a source is passed over expect Letter, because A4 is also the answer
  // when nothing is set.
  for (const Case& c : cases) EXPECT_EQ(ChoosePaperSize(c.sources), c.paper) << c.what;
}

}  // namespace
}  // namespace vobix
