#include "render/notes_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>

#include "notedb/vobix_note.h"
#include "platform/note_area.h"
#include "render/pixel_device_context.h"
#include "render/print_fit.h"

namespace vobix {
namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kCaptionSize = 9.0;  // points
constexpr double kCaptionGap = 16.0;  // points from the image's bottom edge to the caption's baseline
// What lies inside the note's area but outside its bitmaps: paper white.
constexpr std::uint32_t kPaperWhite = 0xFFFFFFFFu;

double DotsToPoints(double dots) { return dots * kPointsPerInch / kPdfDotsPerInch; }

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PdfPageLayout LayOutPdfPage(PaperSize paper) {
  PdfPageLayout l;
  if (paper == PaperSize::kLetter) {
    l.pageWidth = 8.5 * kPointsPerInch;
    l.pageHeight = 11.0 * kPointsPerInch;
  } else {
    l.pageWidth = 210.0 / kMillimetresPerInch * kPointsPerInch;
    l.pageHeight = 297.0 / kMillimetresPerInch * kPointsPerInch;
  }
  // The page as a printer of 300 dots per inch sees it, placed as Print
  // places a note; the ring is one handheld pixel around the note's area.
  const auto dots = [](double points) { return static_cast<int>(std::lround(points * kPdfDotsPerInch / kPointsPerInch)); };
  const PrintPlacement place = ComputePrintPlacement(dots(l.pageWidth), dots(l.pageHeight));
  l.scale = place.scale;
  l.imageX = DotsToPoints(place.x - place.scale);
  l.imageY = DotsToPoints(place.y - place.scale);
  l.imageWidth = DotsToPoints((kNoteWidth + 2) * place.scale);
  l.imageHeight = DotsToPoints((kNoteHeight + 2) * place.scale);
  l.captionY = l.imageY + l.imageHeight + kCaptionGap;
  return l;
}

struct NotesPdf::Cairo {
  SurfacePtr surface;
  ContextPtr context;
};

NotesPdf::NotesPdf(PaperSize paper, std::unique_ptr<Cairo> cairo)
    : layout_(LayOutPdfPage(paper)), cairo_(std::move(cairo)) {}

// The context first, then the surface, which writes its end into bytes_.

NotesPdf::~NotesPdf() = default;

std::unique_ptr<NotesPdf> NotesPdf::Begin(PaperSize paper, const std::string& title) {
  auto cairo = std::make_unique<Cairo>();
  std::unique_ptr<NotesPdf> pdf(new NotesPdf(paper, std::move(cairo)));
  Cairo& c = *pdf->cairo_;
  c.surface.reset(cairo_pdf_surface_create_for_stream(AppendBytes, &pdf->bytes_, pdf->layout_.pageWidth,
                                                      pdf->layout_.pageHeight));
  if (cairo_surface_status(c.surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_pdf_surface_set_metadata(c.surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(c.surface.get(), CAIRO_PDF_METADATA_CREATOR, "Vobix! Viewer");
  // No creation date: the same notes make the same bytes.
  cairo_pdf_surface_set_metadata(c.surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, "");
  c.context.reset(cairo_create(c.surface.get()));
  if (cairo_status(c.context.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return pdf;
}

bool NotesPdf::AddNote(CVobixNote& note, std::size_t n, std::size_t count) {
  if (failed_ || !cairo_) return false;
  cairo_t* cr = cairo_->context.get();
  // The picture's pixels belong to the PDF library, which keeps them until
  // it has written the page.
  const int width = kNoteWidth + 2;
  const int height = kNoteHeight + 2;
  SurfacePtr picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS) {
    failed_ = true;
    return false;
  }
  cairo_surface_flush(picture.get());
  DrawNoteWithRing(note, 1, kPaperWhite,
                   PixelTarget{cairo_image_surface_get_data(picture.get()),
                               cairo_image_surface_get_stride(picture.get()), width, height});
  cairo_surface_mark_dirty(picture.get());
  cairo_save(cr);
  cairo_translate(cr, layout_.imageX, layout_.imageY);
  cairo_scale(cr, layout_.imageWidth / width, layout_.imageHeight / height);
  cairo_set_source_surface(cr, picture.get(), 0, 0);
  // Written with /Interpolate false: every reader shows sharp blocks.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);

  const std::string caption = "Note " + std::to_string(n) + " of " + std::to_string(count);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kCaptionSize);
  cairo_text_extents_t extents{};
  cairo_text_extents(cr, caption.c_str(), &extents);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, layout_.imageX + (layout_.imageWidth - extents.x_advance) / 2, layout_.captionY);
  cairo_show_text(cr, caption.c_str());
  cairo_show_page(cr);
  failed_ = cairo_status(cr) != CAIRO_STATUS_SUCCESS;
  return !failed_;
}

std::vector<std::uint8_t> NotesPdf::Finish() {
  if (!cairo_) return {};
  cairo_->context.reset();
  cairo_surface_finish(cairo_->surface.get());
  failed_ = failed_ || cairo_surface_status(cairo_->surface.get()) != CAIRO_STATUS_SUCCESS;
  cairo_.reset();
  if (failed_) return {};
  return std::move(bytes_);
}

}  // namespace vobix
