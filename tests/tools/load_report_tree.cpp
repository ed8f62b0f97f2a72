/*
 * Turns a loaded note database into one JSON tree: the load flag, status and messages, then an
 * object for each note with its elements. LoadReportJson walks the notes in stored order and hands
 * each element to ElementJson, which picks the object's shape from the element's runtime type.
 * Keys come out in the order they are inserted, so a byte comparison with another writer depends
 * on the order of the lines here. The database is only read.
 */
#include "tests/tools/load_report_tree.h"

#include <utility>

#include "app/outcome_messages.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/elements.h"
#include "notedb/load_status.h"
#include "notedb/vobix_database.h"
#include "tools/export/export_json.h"

namespace vobix {
namespace {

using Json = nlohmann::ordered_json;

// The first cast that fits decides the shape; an element that fits none still gets an object, so
// the array keeps one entry for each element of the note.
Json ElementJson(const CObject& element) {
  if (const auto* line = dynamic_cast<const CVobixLine*>(&element)) {
    return Json{{"type", "line"}, {"x1", line->m_x1}, {"y1", line->m_y1},
                {"x2", line->m_x2}, {"y2", line->m_y2}};
  }
  if (const auto* colour = dynamic_cast<const CVobixColourChange*>(&element)) {
    return Json{{"type", "colour"}, {"colour", colour->m_nColour}};
  }
  if (const auto* pen = dynamic_cast<const CVobixPenChange*>(&element)) {
    return Json{{"type", "pen"}, {"pen", pen->m_nPenType}};
  }
  if (const auto* text = dynamic_cast<const CVobixText*>(&element)) {
    // JSON text has to be UTF-8, and nlohmann throws when it dumps invalid bytes, so the Latin-1
    // text is converted on the way in.
    return Json{{"type", "text"},         {"x", text->m_x},
                {"y", text->m_y},         {"width", text->m_width},
                {"height", text->m_height}, {"attribute", text->m_nAttribute},
                {"text", Latin1ToUtf8(text->m_text)}};
  }
  if (const auto* bitmap = dynamic_cast<const CVobixBitmap*>(&element)) {
    // The header alone: nothing is converted for the report.
    const BITMAPINFOHEADER h = bitmap->Header();
    Json dib = Json{{"width", h.biWidth},     {"height", h.biHeight}, {"bit_count", h.biBitCount},
                    {"colours", h.biClrUsed}, {"size_image", h.biSizeImage}};
    return Json{{"type", "bitmap"},           {"x", bitmap->m_x},
                {"y", bitmap->m_y},           {"width", bitmap->m_width},
                {"height", bitmap->m_height}, {"depth", bitmap->m_depth},
                {"dib", std::move(dib)}};
  }
  return Json{{"type", "unknown"}};
}

}  // namespace

nlohmann::ordered_json LoadReportJson(const CVobixDatabase& db, bool loaded,
                                      const std::vector<std::string>& messages) {
  Json report;
  report["loaded"] = loaded;
  report["status"] = db.m_nStatus;
  // A good status gives a null message, not a missing key, so the report has the same keys either
  // way.
  if (db.m_nStatus == LOAD_OK) {
    report["status_message"] = nullptr;
  } else {
    report["status_message"] = LoadStatusText(db.m_nStatus);
  }
  report["messages"] = messages;
  Json notes = Json::array();
  for (const auto& note : db.m_notes) {
    Json elements = Json::array();
    for (const auto& element : note->m_elements) elements.push_back(ElementJson(*element));
    notes.push_back(Json{{"record_id", note->m_nRecordId},
                         {"version", note->m_nVersion},
                         {"elements", std::move(elements)}});
  }
  report["notes"] = std::move(notes);
  return report;
}

}  // namespace vobix
