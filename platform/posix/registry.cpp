#include "platform/posix/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "platform/files.h"

namespace vobix {
namespace {

constexpr std::string_view kRootKey = "HKEY_LOCAL_MACHINE";
constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kDefaultFileName = "Tarnwick/HKEY_LOCAL_MACHINE.reg";

char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = FoldChar(c);
  return out;
}

bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  return true;
}

bool IStartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && IEquals(s.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

void AppendUtf8(std::uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// UTF-16LE code units to UTF-8; an odd last byte is dropped, a lone
// surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() / 2);
  const std::size_t units = bytes.size() / 2;
  auto unitAt = [&](std::size_t i) { return std::uint32_t{LoadU16LE(bytes.data() + 2 * i)}; };
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t u = unitAt(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const std::uint32_t low = unitAt(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), &out);
        ++i;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    AppendUtf8(u, &out);
  }
  return out;
}

// The file's text as UTF-8, after its byte-order mark: a view of the bytes
// themselves, or of *converted when the file is UTF-16LE.
std::string_view DecodeText(std::span<const std::uint8_t> bytes, std::string* converted) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    *converted = Utf16LeToUtf8(bytes.subspan(2));
    return *converted;
  }
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes = bytes.subspan(3);
  }
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A quoted string at the start of s: its text with \\ and \" unescaped and
// the rest of s after the closing quote. Nothing for an unterminated string
// or another escape.
std::optional<std::pair<std::string, std::string_view>> ParseQuoted(std::string_view s) {
  if (s.empty() || s.front() != '"') return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') return std::make_pair(std::move(text), s.substr(i + 1));
    if (c == '\\') {
      if (i + 1 >= s.size()) return std::nullopt;
      const char next = s[i + 1];
      if (next != '\\' && next != '"') return std::nullopt;
      text.push_back(next);
      ++i;
      continue;
    }
    text.push_back(c);
  }
  return std::nullopt;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = FoldChar(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "12,ab, 00" (possibly empty) into bytes.
std::optional<std::vector<std::uint8_t>> ParseHexList(std::string_view s) {
  std::vector<std::uint8_t> bytes;
  s = Trim(s);
  if (s.empty()) return bytes;
  while (true) {
    s = Trim(s);
    if (s.size() < 2) return std::nullopt;
    const int hi = HexDigit(s[0]);
    const int lo = HexDigit(s[1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    s = Trim(s.substr(2));
    if (s.empty()) return bytes;
    if (s.front() != ',') return std::nullopt;
    s.remove_prefix(1);
    // regedit ends a wrapped list with a comma before the line break.
    if (Trim(s).empty()) return bytes;
  }
}

// A number of one to eight hex digits, as in dword:0000ffff or hex(7).
std::optional<std::uint32_t> ParseHex32(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

// "text": its bytes plus the terminating zero.
std::optional<std::vector<std::uint8_t>> ParseStringData(std::string_view data) {
  auto quoted = ParseQuoted(data);
  if (!quoted || !Trim(quoted->second).empty()) return std::nullopt;
  std::vector<std::uint8_t> bytes(quoted->first.begin(), quoted->first.end());
  bytes.push_back(0);
  return bytes;
}

// The digits after "dword:" as four bytes, little-endian.
std::optional<std::vector<std::uint8_t>> ParseDwordData(std::string_view digits) {
  const auto v = ParseHex32(digits);
  if (!v) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  AppendU32LE(bytes, *v);
  return bytes;
}

// The type of a hex value: n of a leading "(n)", taken off *rest, or
// REG_BINARY when there is none. Nothing when the "(n)" is not sound.
std::optional<std::uint32_t> ParseHexType(std::string_view* rest) {
  constexpr std::uint32_t kRegBinary = 3;
  if (rest->empty() || rest->front() != '(') return kRegBinary;
  const std::size_t close = rest->find(')');
  if (close == std::string_view::npos) return std::nullopt;
  const auto type = ParseHex32(rest->substr(1, close - 1));
  rest->remove_prefix(close + 1);
  return type;
}

// REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ.
bool IsTextType(std::uint32_t type) { return type == 1 || type == 2 || type == 7; }

// What follows "hex": an optional "(n)", a ':' and the list of bytes.
std::optional<std::vector<std::uint8_t>> ParseHexData(std::string_view rest, bool unicodeFile) {
  const auto type = ParseHexType(&rest);
  if (!type) return std::nullopt;
  if (rest.empty() || rest.front() != ':') return std::nullopt;
  auto bytes = ParseHexList(rest.substr(1));
  if (!bytes) return std::nullopt;
  // A version 5.00 file holds text types as UTF-16LE; the ANSI query gives
  // them converted.
  if (unicodeFile && IsTextType(*type)) {
    const std::string text = Utf16LeToUtf8(*bytes);
    bytes->assign(text.begin(), text.end());
  }
  return bytes;
}

using ValueData = std::optional<std::vector<std::uint8_t>>;  // nothing: remove the value

// The data of a sound value, or nothing.
std::optional<ValueData> SoundData(std::optional<std::vector<std::uint8_t>> bytes) {
  if (!bytes) return std::nullopt;
  return std::optional<ValueData>{std::in_place, std::move(*bytes)};
}

// Data of one value line, after the '='. Nothing when it is not sound; an
// empty optional inside for "-" (remove the value).
std::optional<ValueData> ParseData(std::string_view data, bool unicodeFile) {
  data = Trim(data);
  if (data == "-") return std::optional<ValueData>{std::in_place, std::nullopt};
  if (!data.empty() && data.front() == '"') return SoundData(ParseStringData(data));
  if (IStartsWith(data, "dword:")) return SoundData(ParseDwordData(data.substr(6)));
  if (IStartsWith(data, "hex")) return SoundData(ParseHexData(data.substr(3), unicodeFile));
  return std::nullopt;
}

// The values of the key as importing its value lines one after the other
// leaves them: the last line of a name decides, a removal takes the value
// away, and a value set again moves to the end of the key.
//
// The values are kept in the order of their latest line, and a table of
// their indices (open addressing, hashed by name) finds a name's value, so
// each line costs one lookup. A line that sets or removes a name again
// buries the value before it; buried values are swept out when they come to
// outnumber the standing ones, so memory follows the names, not the lines.
class StandingValues {
 public:
  void Assign(std::string name, std::optional<std::vector<std::uint8_t>> data) {
    if (2 * (named_ + 1) > slots_.size()) Sweep();
    std::size_t& slot = SlotOf(name);
    if (slot != 0) {
      Bury(slot - 1);
    } else if (data) {
      ++named_;
    }
    if (data) {
      values_.emplace_back(std::move(name), std::move(*data));
      buried_.push_back(false);
      slot = values_.size();
    }
    if (buriedCount_ > values_.size() - buriedCount_ + kSweepSlack) Sweep();
  }

  RegKeyValues Take() {
    DropBuried();
    RegKeyValues result;
    result.values = std::move(values_);
    return result;
  }

 private:
  static constexpr std::size_t kSweepSlack = 64;

  // The slot of name: the one that holds its value's index (plus one), or
  // the empty one (0) where it would go.
  std::size_t& SlotOf(std::string_view name) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::hash<std::string_view>{}(name) & mask;; i = (i + 1) & mask) {
      std::size_t& slot = slots_[i];
      if (slot == 0 || values_[slot - 1].first == name) return slot;
    }
  }

  void Bury(std::size_t index) {
    if (buried_[index]) return;
    buried_[index] = true;
    std::vector<std::uint8_t>().swap(values_[index].second);
    ++buriedCount_;
  }

  void DropBuried() {
    if (buriedCount_ == 0) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < values_.size(); ++i) {
      if (buried_[i]) continue;
      if (kept != i) values_[kept] = std::move(values_[i]);
      ++kept;
    }
    values_.resize(kept);
    buried_.assign(kept, false);
    buriedCount_ = 0;
  }

  // Drops the buried values and indexes the standing ones afresh, in a
  // table with room for twice as many again.
  void Sweep() {
    DropBuried();
    std::size_t size = 16;
    while (size < 4 * values_.size()) size *= 2;
    slots_.assign(size, 0);
    for (std::size_t i = 0; i < values_.size(); ++i) SlotOf(values_[i].first) = i + 1;
    named_ = values_.size();
  }

  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> values_;
  std::vector<bool> buried_;
  std::size_t buriedCount_ = 0;
  std::vector<std::size_t> slots_;
  std::size_t named_ = 0;  // slots in use
};

// The lines of a text, split at '\n' (a '\r' before it stays on the line).
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  bool Next(std::string_view* line) {
    if (rest_.empty()) return false;
    const std::size_t nl = rest_.find('\n');
    *line = rest_.substr(0, nl);
    rest_ = nl == std::string_view::npos ? std::string_view{} : rest_.substr(nl + 1);
    return true;
  }

 private:
  std::string_view rest_;
};

// The first line that is not blank must be one of the two headers; sets
// *unicodeFile for a version 5.00 file.
bool ReadHeader(LineReader* lines, bool* unicodeFile) {
  std::string_view line;
  while (lines->Next(&line)) {
    const std::string_view t = Trim(line);
    if (t.empty()) continue;
    if (t == kHeader5) *unicodeFile = true;
    return t == kHeader4 || t == kHeader5;
  }
  return false;
}

enum class SectionMatch { kOther, kWantedKey, kKeyBelow };

// What a section line "[HKEY_LOCAL_MACHINE\...]" names, against the wanted
// key's folded path below the root.
SectionMatch MatchSection(std::string_view line, std::string_view wanted) {
  if (line.back() != ']' || line.size() < 2) return SectionMatch::kOther;
  const std::string_view path = line.substr(1, line.size() - 2);
  if (!IStartsWith(path, kRootKey)) return SectionMatch::kOther;  // also "[-HKEY_..." removals
  std::string_view sub = path.substr(kRootKey.size());
  if (!sub.empty()) {
    if (sub.front() != '\\') return SectionMatch::kOther;
    sub.remove_prefix(1);
  }
  const std::string folded = Fold(sub);
  if (folded == wanted) return SectionMatch::kWantedKey;
  if (!wanted.empty() && folded.size() > wanted.size() &&
      folded.compare(0, wanted.size(), wanted) == 0 && folded[wanted.size()] == '\\') {
    return SectionMatch::kKeyBelow;
  }
  return SectionMatch::kOther;
}

// A value line whole: a hex value may go on over the following lines, each
// ending with '\'; they are taken from lines and joined in *joined.
std::string_view JoinContinuedHex(std::string_view line, LineReader* lines, std::string* joined) {
  if (line.back() != '\\' || line.find("=hex") == std::string_view::npos) return line;
  joined->assign(line);
  while (!joined->empty() && joined->back() == '\\') {
    joined->pop_back();
    std::string_view more;
    if (!lines->Next(&more)) break;
    joined->append(Trim(more));
  }
  return *joined;
}

// Imports one value line of the wanted key, "name"=data or @=data (the
// default value); a line that is not sound is skipped.
void ImportValueLine(std::string_view v, bool unicodeFile, StandingValues* standing) {
  std::string name;
  if (v.front() == '@') {
    v.remove_prefix(1);
  } else {
    auto quoted = ParseQuoted(v);
    if (!quoted) return;
    name = Fold(quoted->first);
    v = quoted->second;
  }
  v = Trim(v);
  if (v.empty() || v.front() != '=') return;
  auto data = ParseData(v.substr(1), unicodeFile);
  if (!data) return;
  standing->Assign(std::move(name), std::move(*data));
}

class RegFileKey final : public RegistryKey {
 public:
  explicit RegFileKey(RegKeyValues values) : values_(std::move(values)) {}
  bool QueryValue(std::string_view name, char* buffer, std::uint32_t* size) override {
    const auto* data = values_.Find(name);
    if (data == nullptr) return false;
    return CopyRegValue(*data, buffer, size);
  }

 private:
  RegKeyValues values_;
};

}  // namespace

const std::vector<std::uint8_t>* RegKeyValues::Find(std::string_view name) const {
  for (const auto& [n, data] : values) {
    if (IEquals(n, name)) return &data;
  }
  return nullptr;
}

std::optional<RegKeyValues> ParseRegFileKey(std::span<const std::uint8_t> bytes,
                                            std::string_view keyPath) {
  std::string converted;
  LineReader lines(DecodeText(bytes, &converted));
  const std::string wanted = Fold(keyPath);
  bool unicodeFile = false;
  if (!ReadHeader(&lines, &unicodeFile)) return std::nullopt;

  bool keyFound = wanted.empty();
  bool inKey = false;
  // Each value line replaces the one before it of the same name (a hash
  // map), so a key of many lines parses in time linear in their number.
  StandingValues standing;
  std::string joined;
  std::string_view line;
  while (lines.Next(&line)) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';') continue;
    if (t.front() == '[') {
      const SectionMatch match = MatchSection(t, wanted);
      inKey = match == SectionMatch::kWantedKey;
      if (match != SectionMatch::kOther) keyFound = true;  // a key below it makes it exist
      continue;
    }
    // Continuation lines are taken even outside the key, so that none of
    // them is read as a line of its own.
    const std::string_view v = JoinContinuedHex(t, &lines, &joined);
    if (inKey) ImportValueLine(v, unicodeFile, &standing);
  }
  if (!keyFound) return std::nullopt;
  return standing.Take();
}

bool CopyRegValue(const std::vector<std::uint8_t>& data, char* buffer, std::uint32_t* size) {
  if (buffer == nullptr || size == nullptr) return false;
  const bool terminated = !data.empty() && data.back() == 0;
  const std::size_t needed = data.size() + (terminated ? 0 : 1);
  if (needed > *size) {
    *size = needed > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(needed);
    return false;
  }
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  buffer[needed - 1] = '\0';
  *size = static_cast<std::uint32_t>(needed);
  return true;
}

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>* bytes) {
  return ReadRegularFile(path, maxBytes, bytes) == ReadFileResult::kOk;
}

RegFileRegistry::RegFileRegistry(std::vector<std::string> candidates)
    : candidates_(std::move(candidates)) {}

std::unique_ptr<RegistryKey> RegFileRegistry::OpenKey(std::string_view path) {
  std::vector<std::uint8_t> bytes;
  for (const std::string& candidate : candidates_) {
    if (!ReadWholeFile(candidate, kMaxRegFileBytes, &bytes)) continue;
    auto values = ParseRegFileKey(bytes, path);
    if (!values) return nullptr;
    return std::make_unique<RegFileKey>(std::move(*values));
  }
  return nullptr;
}

std::vector<std::string> RegFileRegistry::DefaultCandidates() {
  std::vector<std::string> out;
  const char* named = std::getenv("VOBIX_REGISTRY_FILE");
  if (named != nullptr && *named != '\0') {
    out.emplace_back(named);
    return out;
  }
  auto addDir = [&out](std::string_view dir) {
    if (dir.empty() || dir.front() != '/') return;
    std::string p(dir);
    if (p.back() != '/') p.push_back('/');
    p.append(kDefaultFileName);
    out.push_back(std::move(p));
  };
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && *configHome == '/') {
    addDir(configHome);
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    addDir(std::string(home) + "/.config");
  }
  const char* configDirs = std::getenv("XDG_CONFIG_DIRS");
  std::string_view dirs = (configDirs != nullptr && *configDirs != '\0') ? configDirs : "/etc/xdg";
  while (true) {
    const std::size_t colon = dirs.find(':');
    addDir(dirs.substr(0, colon));
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return out;
}

}  // namespace vobix
