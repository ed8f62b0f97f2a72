/*
 * Walks text from the front, one character or one faulty byte at a time. EscapeForTerminal and
 * IsUtf8 both leave bytes of 0x80 and up to Utf8Length, but differ on the C1 controls: the first
 * has them rejected, the second accepts them.
 */
#include "platform/terminal_text.h"

#include <cstdint>

namespace vobix {
namespace {

void AppendHex(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

// The length of the well-formed UTF-8 sequence of two or more bytes at the
// start of s, or 0. The C1 controls count as ill-formed unless `c1` is set.
std::size_t Utf8Length(std::string_view s, bool c1 = false) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  std::uint32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  // Keeps the lead byte's payload: 5, 4 or 3 bits for a length of 2, 3 or 4. For E2 82 AC, 0x02
  // becomes 0x82 and then 0x20AC.
  std::uint32_t cp = b0 & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode's end are refused: E0 80 80 decodes to 0,
  // below the 0x800 required of three bytes.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (!c1 && cp >= 0x80 && cp <= 0x9F) return 0;  // C1 controls: escaped byte by byte
  return n;
}

}  // namespace

std::string EscapeForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      text.remove_prefix(1);
      continue;
    }
    if (byte >= 0x80) {
      if (const std::size_t n = Utf8Length(text); n != 0) {
        out.append(text.substr(0, n));
        text.remove_prefix(n);
        continue;
      }
    }
    switch (byte) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: AppendHex(out, byte); break;
    }
    // Drops a single byte, so that what follows a bad lead byte is judged afresh: C2 9B comes out
    // as \xc2\x9b.
    text.remove_prefix(1);
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    const std::size_t n = byte < 0x80 ? 1 : Utf8Length(text, true);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

}  // namespace vobix
