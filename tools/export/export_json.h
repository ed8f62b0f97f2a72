#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vobix {

class CVobixDatabase;

// The JSON object vobix-export --json prints for one load,
// {"loaded", "status", "status_message", "messages", "notes": [...]} with the
// keys in the order they are documented, written as it is made: laid out as
// nlohmann's dump(indent, ' ', false, replace) lays it out, followed by a
// newline, and handed to `write` in pieces of some tens of KiB. Its lines
// end in `lineEnd` ("\n" or "\r\n"); no string in it holds a raw line end.
void WriteLoadReportJson(const CVobixDatabase& db, bool loaded,
                         const std::vector<std::string>& messages, int indent, std::string_view lineEnd,
                         const std::function<void(std::string_view)>& write);

// Maps each byte to the code point of the same value (U+0000 to U+00FF) and
// encodes the result as UTF-8: how texts from the handheld reach JSON.
std::string Latin1ToUtf8(const std::string& bytes);

}  // namespace vobix
