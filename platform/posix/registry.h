#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"

// The machine-wide settings kept in a text file in the Windows registry
// export format (.reg), read only.
//
// Accepted: a first line "REGEDIT4" or "Windows Registry Editor Version 5.00";
// the file in UTF-8 (with or without a byte-order mark) or in UTF-16LE with its
// byte-order mark; key lines "[HKEY_LOCAL_MACHINE\...]"; value lines
// "name"=... and @=... (the default value). Key and value names compare
// case-insensitively (ASCII letters). Sections of the same key merge, a later
// value replacing an earlier one, as an import would. A key is there when a
// section names it or a key below it.
//
// Value data, kept as the bytes a query of the registry's ANSI interface
// would return (the type is never examined by the viewer):
//   "text"       the UTF-8 bytes of the text with \\ and \" unescaped, plus a
//                terminating zero;
//   dword:XXXX   four bytes, little-endian;
//   hex:..       the bytes as listed; hex(1), hex(2) and hex(7) of a
//   hex(n):..    version 5.00 file hold UTF-16LE text and are given as UTF-8;
//                hex lines may continue on the next line after a trailing \.
//   -            removes the value; "[-HKEY_...]" sections are ignored.
// Lines starting with ';' are comments. A line that is not sound (an unknown
// escape, an unterminated string, a bad hex byte, a value outside any key) is
// skipped and reading goes on with the next line. A file of another format,
// or larger than kMaxRegFileBytes, holds no keys.

namespace vobix {

// The values of one key: folded (lower-case) name and data bytes.
struct RegKeyValues {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> values;
  [[nodiscard]] const std::vector<std::uint8_t>* Find(std::string_view name) const;
};

// Parses a whole .reg file's bytes and returns the values of the key at
// keyPath below HKEY_LOCAL_MACHINE, or nothing when the key is not there.
std::optional<RegKeyValues> ParseRegFileKey(std::span<const std::uint8_t> bytes,
                                            std::string_view keyPath);

// Copies a value's data into a caller's buffer with the semantics of
// RegistryKey::QueryValue: a zero is added unless the data already ends with
// one; fails, setting *size to the bytes needed, when that does not fit.
bool CopyRegValue(const std::vector<std::uint8_t>& data, char* buffer, std::uint32_t* size);

// A Registry over one or more candidate .reg files: at every OpenKey the
// first candidate that opens is read afresh and closed again. Nothing is held
// open or cached between calls.
class RegFileRegistry final : public Registry {
 public:
  explicit RegFileRegistry(std::vector<std::string> candidates);
  std::unique_ptr<RegistryKey> OpenKey(std::string_view path) override;

  // The places looked at when no file is named: $VOBIX_REGISTRY_FILE when set
  // and not empty (then only it); else "Tarnwick/HKEY_LOCAL_MACHINE.reg" in
  // $XDG_CONFIG_HOME (default ~/.config) and then in each directory of
  // $XDG_CONFIG_DIRS (default /etc/xdg). Relative directories are ignored,
  // as the base-directory conventions ask.
  static std::vector<std::string> DefaultCandidates();

 private:
  std::vector<std::string> candidates_;
};

// Reads a whole file (at most maxBytes) into bytes; false when it does not
// open, is no regular file, or is larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>* bytes);

}  // namespace vobix
