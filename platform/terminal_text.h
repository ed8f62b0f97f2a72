#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"  // SameTerminal, for the callers

namespace vobix {

// Text made safe to print on a terminal, one message a line: control bytes
// (C0, DEL and, in UTF-8, the C1 controls U+0080 to U+009F) are written as
// escapes, "\n", "\r", "\t" or "\x1b", and so are bytes that are not UTF-8,
// so that a path can neither start a new line nor send the terminal a
// command. Everything else, backslashes included, stays as it is.
[[nodiscard]] std::string EscapeForTerminal(std::string_view text);

// Whether text is well-formed UTF-8 (control characters allowed).
[[nodiscard]] bool IsUtf8(std::string_view text);

}  // namespace vobix
