// The report vobix-export --json prints, built as a whole nlohmann tree: the
// plain way to make it, kept beside the tests as the reference the streamed
// report must equal byte for byte.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vobix {

class CVobixDatabase;

nlohmann::ordered_json LoadReportJson(const CVobixDatabase& db, bool loaded,
                                      const std::vector<std::string>& messages);

}  // namespace vobix
