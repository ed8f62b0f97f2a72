#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vobix {

class CVobixDatabase;

// The JSON object vobix-export --json prints for one load:
// {"loaded", "status", "status_message", "messages", "notes": [...]}.
// Keys keep the order in which they are documented.
nlohmann::ordered_json LoadReportJson(const CVobixDatabase& db, bool loaded,
                                      const std::vector<std::string>& messages);

// Maps each byte to the code point of the same value (U+0000 to U+00FF) and
// encodes the result as UTF-8: how texts from the handheld reach JSON.
std::string Latin1ToUtf8(const std::string& bytes);

}  // namespace vobix
