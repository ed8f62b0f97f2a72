#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/paper_size.h"

// One PDF document of notes, a page each: the note as the view draws it (the
// frame ring and the bitmaps) as a lossless image at the note's own
// resolution, marked to be shown without smoothing, at the size and place
// that Print gives it on paper at 300 dots per inch, with the caption
// "Note n of m" under it. The document's bytes depend only on what goes in:
// it carries no date.

namespace vobix {

class CVobixNote;

// Print's dots per inch on the page, and the scale it prints notes at there.
inline constexpr int kPdfDotsPerInch = 300;

// Where things go on a page, in PDF points (1/72 inch) from its top-left
// corner.
struct PdfPageLayout {
  double pageWidth = 0;
  double pageHeight = 0;
  int scale = 0;          // printer dots per handheld pixel (Print's scale)
  double imageX = 0;      // the image's top-left corner: the frame ring's outer corner
  double imageY = 0;
  double imageWidth = 0;  // the image, ring included
  double imageHeight = 0;
  double captionY = 0;    // the caption's baseline, centred under the image
};
[[nodiscard]] PdfPageLayout LayOutPdfPage(PaperSize paper);

class NotesPdf {
 public:
  // A document for `paper` whose title is `title` (the note file's name).
  // Null when the PDF library cannot start one.
  static std::unique_ptr<NotesPdf> Begin(PaperSize paper, const std::string& title);
  ~NotesPdf();
  NotesPdf(const NotesPdf&) = delete;
  NotesPdf& operator=(const NotesPdf&) = delete;

  // Adds note number `n` of `count` (n from 1) as the next page. False when
  // the PDF library fails; the document is then of no use.
  bool AddNote(CVobixNote& note, std::size_t n, std::size_t count);

  // Ends the document and hands over its bytes; empty when the PDF library
  // failed at any point.
  [[nodiscard]] std::vector<std::uint8_t> Finish();

 private:
  struct Cairo;
  NotesPdf(PaperSize paper, std::unique_ptr<Cairo> cairo);

  PdfPageLayout layout_;
  // The library writes into bytes_ until its surface is gone: declared
  // first, it outlives the surface.
  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<Cairo> cairo_;
  bool failed_ = false;
};

}  // namespace vobix
