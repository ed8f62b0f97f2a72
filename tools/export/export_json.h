#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vobix {

class CVobixDatabase;

// The JSON object vobix-export --json prints for one load:
// {"loaded", "status", "status_message", "messages", "notes": [...]}.
// Keys keep the order in which they are documented.
nlohmann::ordered_json LoadReportJson(const CVobixDatabase& db, bool loaded,
                                      const std::vector<std::string>& messages);

// The same report written as it is made, without building the tree: the
// bytes of LoadReportJson(...).dump(indent, ' ', false, replace) followed by
// a newline, handed to `write` in pieces of some tens of KiB.
void WriteLoadReportJson(const CVobixDatabase& db, bool loaded,
                         const std::vector<std::string>& messages, int indent,
                         const std::function<void(std::string_view)>& write);

// Maps each byte to the code point of the same value (U+0000 to U+00FF) and
// encodes the result as UTF-8: how texts from the handheld reach JSON.
std::string Latin1ToUtf8(const std::string& bytes);

}  // namespace vobix
