/*
 * Checks how registry export text turns into key values, how a value is copied into a caller's
 * buffer, and which file on disk supplies the key. The parsing tests build a file in memory, pass
 * its bytes to ParseRegFileKey and look at the values that come back; CopyRegValue is then tested
 * on plain byte vectors. The RegFileRegistry tests go through real files in a TempDir, from
 * OpenKey to QueryValue. Fixed tables cover single rules, while seeded random input compares long
 * files with a model and looks for crashes. One test changes environment variables of the whole
 * process and puts them back at its end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/registry.h"
#include "tests/platform/temp_dir.h"

namespace vobix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using vobix::testing::TempDir;
using vobix::testing::WriteText;

// Carries no HKEY_LOCAL_MACHINE prefix, while the section lines in the files do: lookups are
// relative to that root.
constexpr std::string_view kAppKey = "SOFTWARE\\Tarnwick\\Vobix!";

Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// String data as the registry holds it, with the closing zero counted as part of the value. Sz("")
// is therefore one byte long, which keeps an empty string apart from a value with no data.
Bytes Sz(std::string_view s) {
  Bytes b = ToBytes(s);
  b.push_back(0);
  return b;
}

// The views point at string literals, so they outlive the table, while the file text is put
// together at run time and has to be owned.
struct ParseCase {
  const char* what;
  std::string file;
  std::string_view key;
  std::string_view value;
  // Separate from expected because a key can exist without the value: ParseRegFileKey then returns
  // a result, but Find gives null. When this is false, expected is not looked at.
  bool keyThere;
  std::optional<Bytes> expected;  // nothing: the value is missing
};

std::vector<ParseCase> ParseCases() {
  const std::string v4 = "REGEDIT4\n\n";
  // The version 5.00 header ends its lines with CRLF while the section line below ends with LF
  // alone, so the cases that join them also cover mixed line ends.
  const std::string v5 = "Windows Registry Editor Version 5.00\r\n\r\n";
  const std::string app = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\n";
  // Two cases worked through: dword:0000012a is 0x12a, stored low byte first as 2a 01 00 00. The
  // hex(2) bytes 2f,00,e9,00,00,00 are the UTF-16 units 002F, 00E9 and 0000, which become the
  // UTF-8 bytes 2f c3 a9 and a single zero. The same type in a REGEDIT4 file is already in bytes,
  // so 41,00 stays as it is. In the cases with a bad line, the key still exists, and a good line
  // after the bad one still counts.
  return {
      {"plain string, REGEDIT4", v4 + app + "\"LastSyncPath\"=\"/home/a/n.pdb\"\n", kAppKey,
       "LastSyncPath", true, Sz("/home/a/n.pdb")},
      {"plain string, version 5.00 with CRLF", v5 + app + "\"VobixFile\"=\"n.pdb\"\r\n", kAppKey,
       "VobixFile", true, Sz("n.pdb")},
      {"key and value names ignore case",
       v4 + "[hkey_local_machine\\software\\TARNWICK\\vobix!]\n\"lastsyncPATH\"=\"x\"\n", kAppKey,
       "LastSyncPath", true, Sz("x")},
      {"escapes", v4 + app + R"("P"="C:\\dir\\\"q\"")" + "\n", kAppKey, "P", true,
       Sz("C:\\dir\\\"q\"")},
      {"default value", v4 + app + "@=\"dflt\"\n", kAppKey, "", true, Sz("dflt")},
      {"empty value is a value", v4 + app + "\"E\"=\"\"\n", kAppKey, "E", true, Sz("")},
      {"dword is four little-endian bytes", v4 + app + "\"D\"=dword:0000012a\n", kAppKey, "D",
       true, Bytes{0x2a, 0x01, 0, 0}},
      {"hex over continuation lines", v4 + app + "\"H\"=hex:61,62,\\\n  63,00\n", kAppKey, "H",
       true, Bytes{'a', 'b', 'c', 0}},
      {"hex(2) of a version 5.00 file is UTF-16LE text",
       v5 + app + "\"X\"=hex(2):2f,00,e9,00,00,00\n", kAppKey, "X", true, Sz("/\xc3\xa9")},
      {"hex(2) of a REGEDIT4 file stays bytes", v4 + app + "\"X\"=hex(2):41,00\n", kAppKey, "X",
       true, Bytes{'A', 0}},
      {"a later value replaces an earlier one; sections merge",
       v4 + app + "\"A\"=\"1\"\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"A\"=\"no\"\n" + app +
           "\"a\"=\"2\"\n",
       kAppKey, "A", true, Sz("2")},
      {"'-' removes a value", v4 + app + "\"A\"=\"1\"\n\"A\"=-\n", kAppKey, "A", true,
       std::nullopt},
      {"a key below makes the key exist",
       v4 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!\\Sub]\n\"A\"=\"1\"\n", kAppKey, "A",
       true, std::nullopt},
      {"a longer sibling name is not the key",
       v4 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer]\n\"A\"=\"1\"\n", kAppKey,
       "A", false, std::nullopt},
      {"removal section is not the key",
       v4 + "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\n\"A\"=\"1\"\n", kAppKey, "A",
       false, std::nullopt},
      {"wrong header: no keys at all", "REGEDIT5\n" + app + "\"A\"=\"1\"\n", kAppKey, "A", false,
       std::nullopt},
      {"unknown escape skips that line only",
       v4 + app + "\"A\"=\"C:\\dir\"\n\"B\"=\"ok\"\n", kAppKey, "B", true, Sz("ok")},
      {"unknown escape value is not there", v4 + app + "\"A\"=\"C:\\dir\"\n", kAppKey, "A", true,
       std::nullopt},
      {"unterminated string skips that line only",
       v4 + app + "\"A\"=\"open\n\"B\"=\"ok\"\n", kAppKey, "B", true, Sz("ok")},
      {"bad hex skips the value", v4 + app + "\"H\"=hex:6g\n", kAppKey, "H", true, std::nullopt},
      {"values outside any key are ignored",
       v4 + "\"A\"=\"stray\"\n" + app + "\"B\"=\"1\"\n", kAppKey, "A", true, std::nullopt},
      {"comments", v4 + app + "; \"A\"=\"no\"\n\"B\"=\"1\"\n", kAppKey, "A", true, std::nullopt},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + v5 + app + "\"A\"=\"1\"\n", kAppKey, "A", true,
       Sz("1")},
      {"missing key", v4 + app + "\"A\"=\"1\"\n", "SOFTWARE\\Tarnwick\\Vobix! Viewer", "A", false,
       std::nullopt},
  };
}

TEST(RegFileParse, TableOfCases) {
  for (const ParseCase& c : ParseCases()) {
    // Names the case in a failure message, since all cases share the same assertion lines.
    SCOPED_TRACE(c.what);
    const Bytes bytes = ToBytes(c.file);
    const auto values = ParseRegFileKey(bytes, c.key);
    // An ASSERT leaves the whole test, so the cases after the first mismatch here do not run.
    ASSERT_EQ(values.has_value(), c.keyThere);
    if (!values) continue;
    const Bytes* data = values->Find(c.value);
    // Has to stop the test on a mismatch: past this line a non-null data means that expected holds
    // a value, which the comparison below dereferences.
    ASSERT_EQ(data != nullptr, c.expected.has_value());
    if (data != nullptr) {
      EXPECT_EQ(*data, *c.expected);
    }
  }
}

TEST(RegFileParse, Utf16LittleEndianFileWithByteOrderMark) {
  const std::u16string text =
      u"Windows Registry Editor Version 5.00\r\n\r\n"
      u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\r\n"
      u"\"VobixDirectory\"=\"Vobix\u00e9\U0001F600\"\r\n";
  // FF FE is the byte-order mark of UTF-16 little-endian; the text after it must follow with the
  // low byte first.
  Bytes bytes{0xFF, 0xFE};
  // Goes by code units, not characters: U+1F600 is the pair D83D DE00 and is written as 3D D8 00
  // DE. The parser has to join the pair again to give the four UTF-8 bytes f0 9f 98 80 expected
  // below.
  for (char16_t u : text) {
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  const auto values = ParseRegFileKey(bytes, kAppKey);
  ASSERT_TRUE(values.has_value());
  const Bytes* data = values->Find("vobixdirectory");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(*data, Sz("Vobix\xc3\xa9\xf0\x9f\x98\x80"));
}

// The values a key ends with, in their order, as importing the lines one
// after the other leaves them: a value set again moves to the end, and a
// removal takes away whatever came before it, whatever the letter case.
TEST(RegFileParse, LaterLinesWinAndOrderFollowsTheLastSetting) {
  // Step by step: after the first section the order is b=2, a=3, c=4, default=d. The removal under
  // Other touches nothing here. Back in the key, b and c go, C=5 is added at the end, removing the
  // absent "gone" changes nothing, and @ moves behind c with its new data.
  const std::string file =
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\n"
      "\"A\"=\"1\"\n\"b\"=\"2\"\n\"a\"=\"3\"\n\"C\"=\"4\"\n@=\"d\"\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"a\"=-\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\n"
      "\"B\"=-\n\"c\"=-\n\"C\"=\"5\"\n\"gone\"=-\n@=\"e\"\n";
  const auto values = ParseRegFileKey(ToBytes(file), kAppKey);
  ASSERT_TRUE(values.has_value());
  // Names come back in lower case however the file spelt them, and the default value has the empty
  // name.
  std::vector<std::pair<std::string, Bytes>> expected{{"a", Sz("3")}, {"c", Sz("5")}, {"", Sz("e")}};
  EXPECT_EQ(values->values, expected);
}

// Many lines over a few names, in an order that sets, removes and sets the
// names again far more often than there are names: the values left are
// those of importing the lines one after the other (a plain model: a list
// from which each line takes its name away before putting it at the end).
TEST(RegFileParse, ManyLinesOverFewNamesLeaveWhatImportingThemInTurnLeaves) {
  // A fixed seed gives the same file on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string file = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\n";
  std::vector<std::pair<std::string, Bytes>> model;
  for (int line = 0; line < 20000; ++line) {
    // Fewer names early on, more later, so the key both shrinks and grows.
    const unsigned names = line < 10000 ? 40 : 400;
    const std::string name = "Name" + std::to_string(random() % names);
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](char c) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    // Done for both kinds of line: it is all that a removal needs, and for a setting it makes the
    // append below a move to the end.
    std::erase_if(model, [&](const auto& value) { return value.first == folded; });
    // Every third line spells the name in lower case, so that settings and removals must match
    // names written differently.
    const std::string spelt = line % 3 == 0 ? folded : name;
    if (random() % 4 == 0) {
      file += "\"" + spelt + "\"=-\n";
    } else {
      // The line number serves as the data, so no two settings are alike and a value left over
      // from an earlier line shows up.
      const std::string text = std::to_string(line);
      file += "\"" + spelt + "\"=\"" + text + "\"\n";
      model.emplace_back(folded, Sz(text));
    }
  }
  const auto values = ParseRegFileKey(ToBytes(file), kAppKey);
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(values->values, model);
}

// RegQueryValueExA into a 256-byte buffer: the value and its zero must fit.
TEST(RegFileParse, CopyIntoCallerBuffer) {
  // size is the room offered and sizeAfter what the call leaves in its place: the bytes the value
  // needs with its zero, whether or not they fitted. 256 letters and their zero give 257 for a
  // 256-byte buffer. Data that already ends in zero gets no second one, so Sz("") needs 1 byte.
  struct Case {
    Bytes data;
    std::uint32_t size;
    bool ok;
    std::uint32_t sizeAfter;
  };
  const Case cases[] = {
      {Sz(std::string(255, 'a')), 256, true, 256},
      {Sz(std::string(256, 'a')), 256, false, 257},
      {Sz(""), 256, true, 1},
      {Bytes{1, 2, 3, 4}, 4, false, 5},  // binary data gets its zero added
      {Bytes{1, 2, 3, 4}, 5, true, 5},
      {Bytes{}, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.size());
    // One byte more than the call is told about; it must still be 'Z' afterwards.
    std::vector<char> buffer(c.size + 1, 'Z');
    std::uint32_t size = c.size;
    EXPECT_EQ(CopyRegValue(c.data, buffer.data(), &size), c.ok);
    EXPECT_EQ(size, c.sizeAfter);
    EXPECT_EQ(buffer[c.size], 'Z') << "wrote past the caller's buffer";
    if (c.ok) {
      EXPECT_EQ(buffer[size - 1], '\0');
      EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), buffer.begin()));
    }
  }
}

// A whole REGEDIT4 file with the given value lines under the application's key; each line must
// bring its own line end.
std::string AppFile(std::string_view values) {
  return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\n" + std::string(values);
}

TEST(RegFileRegistry, RereadsTheFileAtEveryOpen) {
  TempDir dir;
  const std::string file = dir / "hklm.reg";
  RegFileRegistry registry({file});
  EXPECT_EQ(registry.OpenKey(kAppKey), nullptr) << "no file yet";

  ASSERT_TRUE(WriteText(file, AppFile("\"VobixFile\"=\"one\"\n")));
  char buffer[256];
  std::uint32_t size = sizeof buffer;
  auto key = registry.OpenKey(kAppKey);
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(key->QueryValue("VobixFile", buffer, &size));
  EXPECT_STREQ(buffer, "one");

  ASSERT_TRUE(WriteText(file, AppFile("\"VobixFile\"=\"two\"\n")));
  key = registry.OpenKey(kAppKey);
  ASSERT_NE(key, nullptr);
  // The size is passed by pointer and serves as both input and output, so it is set back to the
  // full room before the next query.
  size = sizeof buffer;
  ASSERT_TRUE(key->QueryValue("VobixFile", buffer, &size));
  EXPECT_STREQ(buffer, "two");

  // A readable file that lacks the key gives the same null as no file at all.
  ASSERT_TRUE(WriteText(file, "REGEDIT4\n"));
  EXPECT_EQ(registry.OpenKey(kAppKey), nullptr);
}

TEST(RegFileRegistry, FirstCandidateThatOpensWins) {
  TempDir dir;
  const std::string first = dir / "user/hklm.reg";
  const std::string second = dir / "system/hklm.reg";
  RegFileRegistry registry({first, second});
  // Only the second file exists at this point, so the search must pass over the missing first one.
  ASSERT_TRUE(WriteText(second, AppFile("\"A\"=\"system\"\n")));
  auto key = registry.OpenKey(kAppKey);
  ASSERT_NE(key, nullptr);
  char buffer[256];
  std::uint32_t size = sizeof buffer;
  ASSERT_TRUE(key->QueryValue("A", buffer, &size));
  EXPECT_STREQ(buffer, "system");

  // A first file without the key hides the second: files do not merge.
  ASSERT_TRUE(WriteText(first, "REGEDIT4\n"));
  EXPECT_EQ(registry.OpenKey(kAppKey), nullptr);
}

// Both candidates exist but neither is a regular file, so OpenKey must come back with null.
TEST(RegFileRegistry, FifoOrDirectoryInPlaceOfTheFileIsNoFile) {
  TempDir dir;
  const std::string fifo = dir / "fifo.reg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Would block forever waiting for a writer if opened without O_NONBLOCK.
  EXPECT_EQ(RegFileRegistry({fifo, dir.path()}).OpenKey(kAppKey), nullptr);
}

TEST(RegFileRegistry, DefaultCandidatesFollowTheEnvironment) {
  // Copies the text, because later setenv calls may overwrite what getenv points to, and keeps an
  // unset variable apart from an empty one so that restore can bring back either state.
  const auto keep = [](const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::optional<std::string>{} : std::optional<std::string>{v};
  };
  const auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) ::setenv(name, v->c_str(), 1);
    else ::unsetenv(name);
  };
  const auto named = keep("VOBIX_REGISTRY_FILE");
  const auto home = keep("XDG_CONFIG_HOME");
  const auto dirs = keep("XDG_CONFIG_DIRS");

  ::setenv("VOBIX_REGISTRY_FILE", "/srv/hklm.reg", 1);
  // A file named by the variable is the sole candidate; the configuration folders are not added to
  // it.
  EXPECT_EQ(RegFileRegistry::DefaultCandidates(), std::vector<std::string>{"/srv/hklm.reg"});

  ::setenv("VOBIX_REGISTRY_FILE", "", 1);
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  ::setenv("XDG_CONFIG_DIRS", "/a:relative:/b/", 1);
  // An empty file variable counts as unset. The per-user folder comes first, the relative entry is
  // dropped, and the slash at the end of /b/ is not doubled.
  EXPECT_EQ(RegFileRegistry::DefaultCandidates(),
            (std::vector<std::string>{"/cfg/Tarnwick/HKEY_LOCAL_MACHINE.reg",
                                      "/a/Tarnwick/HKEY_LOCAL_MACHINE.reg",
                                      "/b/Tarnwick/HKEY_LOCAL_MACHINE.reg"}));
  ::unsetenv("XDG_CONFIG_DIRS");
  EXPECT_EQ(RegFileRegistry::DefaultCandidates().back(), "/etc/xdg/Tarnwick/HKEY_LOCAL_MACHINE.reg");

  // Reached even after a failed check, since the checks above are EXPECTs and do not leave the
  // test.
  restore("VOBIX_REGISTRY_FILE", named);
  restore("XDG_CONFIG_HOME", home);
  restore("XDG_CONFIG_DIRS", dirs);
}

// Malformed input is read as far as it is sound and never crashes: random
// bytes, random bytes after a valid header, and every cut and many byte
// flips of a valid file (run under the sanitizers for full effect).
TEST(RegFileParse, RobustAgainstArbitraryBytes) {
  std::mt19937 rng(20240613);
  // Holds a string with an escape, a default value, a dword, hex over two lines, a removal and a
  // key below, so that cuts and flips land in each of these forms.
  const std::string valid =
      AppFile("\"LastSyncPath\"=\"/h/a\\\\b\"\n@=\"d\"\n\"D\"=dword:00000001\n"
              "\"H\"=hex(2):41,00,\\\n  42,00,00,00\n\"X\"=-\n") +
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!\\Sub]\n\"Y\"=\"1\"\n";
  // Characters the format itself uses; random text made of them gets further into the parser than
  // random bytes do.
  const std::string alphabet = "[]\\\"@=:,-;\n\r hexdword()0123456789abcdefHKEY_LOCAL_MACHINE";
  auto check = [](const Bytes& bytes) {
    const auto values = ParseRegFileKey(bytes, kAppKey);
    if (!values) return;
    for (const auto& [name, data] : values->values) {
      // A loose ceiling on growth: no value from a 10-byte input may be longer than 44 bytes.
      EXPECT_LE(data.size(), bytes.size() * 4 + 4);
      char buffer[256];
      std::uint32_t size = sizeof buffer;
      if (CopyRegValue(data, buffer, &size)) {
        EXPECT_EQ(buffer[size - 1], '\0');
      }
    }
  };
  // The start depends on round % 3 and the filling on round % 2, so six rounds go through all
  // pairings: round 1 puts alphabet text after the header, round 2 raw bytes after a UTF-16 mark,
  // round 3 alphabet text with nothing before it.
  for (int round = 0; round < 3000; ++round) {
    Bytes bytes;
    const std::size_t n = rng() % 200;
    if (round % 3 == 1) bytes = ToBytes(valid.substr(0, 58));  // header and key line
    if (round % 3 == 2) bytes = {0xFF, 0xFE};
    for (std::size_t i = 0; i < n; ++i) {
      bytes.push_back(round % 2 == 0 ? static_cast<std::uint8_t>(rng())
                                     : static_cast<std::uint8_t>(alphabet[rng() % alphabet.size()]));
    }
    check(bytes);
  }
  const Bytes base = ToBytes(valid);
  // Runs from the empty file to the whole one, both included.
  for (std::size_t cut = 0; cut <= base.size(); ++cut) {
    check(Bytes(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(cut)));
  }
  for (int round = 0; round < 3000; ++round) {
    Bytes bytes = base;
    // One to four bytes are replaced and the length stays the same. A byte may be replaced by
    // itself, so a round can also check the unchanged file.
    for (int flips = 1 + static_cast<int>(rng() % 4); flips > 0; --flips) {
      bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(alphabet[rng() % alphabet.size()]);
    }
    check(bytes);
  }
}

}  // namespace
}  // namespace vobix
