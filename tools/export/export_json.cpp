/*
 * Prints a loaded note database as one JSON document without building a tree of it in memory.
 * WriteLoadReportJson walks the notes and their elements and drives a stream that knows only its
 * pending text, its depth and whether the innermost container is still empty; commas and indents
 * follow from those. Calls must therefore come in output order and nest. Text goes to the callback
 * as containers close, the rest when the stream is destroyed.
 */
#include "tools/export/export_json.h"

#include <charconv>
#include <type_traits>

#include "app/outcome_messages.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/elements.h"
#include "notedb/load_status.h"
#include "notedb/vobix_database.h"

namespace vobix {
namespace {

using Json = nlohmann::ordered_json;

// Writes JSON as nlohmann's dump(indent, ' ', false, replace) lays it out,
// into a buffer handed on whenever it fills.
class JsonStream {
 public:
  // `write` and the characters behind `lineEnd` are not copied for later use, so both must outlive
  // the stream. The size is tested only when a container closes, hence the room reserved past
  // kChunk.
  JsonStream(int indent, std::string_view lineEnd, const std::function<void(std::string_view)>& write)
      : indent_(indent), write_(write), lineEnd_(lineEnd), newline_(std::string(lineEnd) + std::string(64, ' ')) {
    buffer_.reserve(kChunk + 4096);
  }
  // Sends what is still pending, the final line end included. `write` must not throw here, since
  // destructors are noexcept by default.
  ~JsonStream() { Flush(); }
  JsonStream(const JsonStream&) = delete;
  JsonStream& operator=(const JsonStream&) = delete;

  // Containers: Open, then for each member Key (objects) or Item (arrays)
  // before its value, then Close with whether anything was in it.
  void OpenObject() { open('{'); }
  void OpenArray() { open('['); }
  // The caller names the bracket, which is not checked against the one opened. An empty container
  // closes on the same line, as [] or {}; otherwise the bracket takes a line of its own at the
  // parent's indent: with an indent of 2, ending a note brings the depth from 3 to 2 and writes 4
  // spaces.
  void Close(char bracket) {
    --depth_;
    if (!first_) {
      buffer_ += lineEnd_;
      buffer_.append(static_cast<std::size_t>(depth_) * static_cast<std::size_t>(indent_), ' ');
    }
    buffer_ += bracket;
    // The container just closed is itself a member of its parent, so the next Item there must
    // write a comma.
    first_ = false;
    maybeFlush();
  }
  // A member's key: plain ASCII, as every key of the report is.
  void Key(std::string_view key) {
    Item();
    buffer_ += '"';
    buffer_ += key;
    buffer_ += "\": ";
  }
  void Item() {
    if (!first_) buffer_ += ',';
    const std::size_t spaces = static_cast<std::size_t>(depth_) * static_cast<std::size_t>(indent_);
    // One append covers the usual case: the report nests at most 6 deep, inside "dib", which at an
    // indent of 2 takes 12 of the 64 spaces.
    if (spaces + lineEnd_.size() <= newline_.size()) {
      buffer_.append(newline_.data(), lineEnd_.size() + spaces);
    } else {
      buffer_ += lineEnd_;
      buffer_.append(spaces, ' ');
    }
    first_ = false;
  }

  template <typename T>
  void Number(T value) {
    static_assert(std::is_integral_v<T>);
    char text[24];
    // to_chars treats the 8-bit types as numbers, so a std::uint8_t of 65 prints as 65 and not as
    // 'A'. A 64-bit value needs at most 20 characters with its sign, so the conversion cannot run
    // out of room.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    buffer_.append(text, end);
  }
  // A member whose value is a whole number or a string.
  template <typename T>
  void NumberField(std::string_view key, T value) {
    Key(key);
    Number(value);
  }
  void StringField(std::string_view key, std::string_view text) {
    Key(key);
    String(text);
  }
  void Bool(bool value) { buffer_ += value ? "true" : "false"; }
  void Null() { buffer_ += "null"; }
  void LineEnd() { buffer_ += lineEnd_; }
  void String(std::string_view text) {
    // Printable ASCII without quotes or backslashes stands as it is; anything
    // else takes the library's own escaping and replacement of bad UTF-8.
    bool plain = true;
    for (const char c : text) {
      const auto b = static_cast<unsigned char>(c);
      // 0x7F counts as plain because dump without ensure_ascii leaves it unescaped too.
      if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') {
        plain = false;
        break;
      }
    }
    if (plain) {
      buffer_ += '"';
      buffer_.append(text);
      buffer_ += '"';
    } else {
      buffer_ += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
  }

  void Flush() {
    if (!buffer_.empty()) write_(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;

  void open(char bracket) {
    buffer_ += bracket;
    ++depth_;
    first_ = true;
  }
  void maybeFlush() {
    if (buffer_.size() >= kChunk) Flush();
  }

  int indent_;
  const std::function<void(std::string_view)>& write_;
  const std::string_view lineEnd_;
  const std::string newline_;  // a line end and the spaces of the deepest indents
  std::string buffer_;
  int depth_ = 0;
  bool first_ = true;  // nothing yet in the innermost open container
};

// Adds its members to the object the caller has open.
void WriteBox(JsonStream& out, std::uint8_t x, std::uint8_t y, std::uint8_t width,
              std::uint8_t height) {
  out.NumberField("x", x);
  out.NumberField("y", y);
  out.NumberField("width", width);
  out.NumberField("height", height);
}

void WriteElement(JsonStream& out, const CObject& element) {
  out.OpenObject();
  if (const auto* line = dynamic_cast<const CVobixLine*>(&element)) {
    out.StringField("type", "line");
    out.NumberField("x1", line->m_x1);
    out.NumberField("y1", line->m_y1);
    out.NumberField("x2", line->m_x2);
    out.NumberField("y2", line->m_y2);
  } else if (const auto* colour = dynamic_cast<const CVobixColourChange*>(&element)) {
    out.StringField("type", "colour");
    out.NumberField("colour", colour->m_nColour);
  } else if (const auto* pen = dynamic_cast<const CVobixPenChange*>(&element)) {
    out.StringField("type", "pen");
    out.NumberField("pen", pen->m_nPenType);
  } else if (const auto* text = dynamic_cast<const CVobixText*>(&element)) {
    out.StringField("type", "text");
    WriteBox(out, text->m_x, text->m_y, text->m_width, text->m_height);
    out.NumberField("attribute", text->m_nAttribute);
    // After the conversion each byte is valid UTF-8, so String finds nothing to replace in a
    // note's text.
    out.StringField("text", Latin1ToUtf8(text->m_text));
  } else if (const auto* bitmap = dynamic_cast<const CVobixBitmap*>(&element)) {
    const BITMAPINFOHEADER h = bitmap->Header();
    out.StringField("type", "bitmap");
    WriteBox(out, bitmap->m_x, bitmap->m_y, bitmap->m_width, bitmap->m_height);
    out.NumberField("depth", bitmap->m_depth);
    out.Key("dib");
    out.OpenObject();
    out.NumberField("width", h.biWidth);
    out.NumberField("height", h.biHeight);
    out.NumberField("bit_count", h.biBitCount);
    out.NumberField("colours", h.biClrUsed);
    out.NumberField("size_image", h.biSizeImage);
    out.Close('}');
  } else {
    // An element of another type still gets an object, so the array keeps one entry per element,
    // in the note's order.
    out.StringField("type", "unknown");
  }
  out.Close('}');
}

}  // namespace

void WriteLoadReportJson(const CVobixDatabase& db, bool loaded,
                         const std::vector<std::string>& messages, int indent, std::string_view lineEnd,
                         const std::function<void(std::string_view)>& write) {
  JsonStream out(indent, lineEnd, write);
  out.OpenObject();
  out.Key("loaded");
  out.Bool(loaded);
  out.NumberField("status", db.m_nStatus);
  out.Key("status_message");
  if (db.m_nStatus == LOAD_OK) {
    out.Null();
  } else {
    out.String(LoadStatusText(db.m_nStatus));
  }
  out.Key("messages");
  out.OpenArray();
  for (const std::string& m : messages) {
    out.Item();
    out.String(m);
  }
  out.Close(']');
  out.Key("notes");
  out.OpenArray();
  for (const auto& note : db.m_notes) {
    out.Item();
    out.OpenObject();
    out.NumberField("record_id", note->m_nRecordId);
    out.NumberField("version", note->m_nVersion);
    out.Key("elements");
    out.OpenArray();
    for (const auto& element : note->m_elements) {
      out.Item();
      WriteElement(out, *element);
    }
    out.Close(']');
    out.Close('}');
  }
  out.Close(']');
  out.Close('}');
  out.LineEnd();
}

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      // The byte's 8 bits are split 2 and 6: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

}  // namespace vobix
