#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bitmap/bitmap_source.h"
#include "bitmap/dib.h"
#include "bitmap/export_image.h"
#include "bitmap/rle.h"
#include "bitmap/object.h"
#include "platform/careful_save.h"

namespace vobix {

// What WriteBmp did: whether the bitmap converted (without that nothing is
// written) and then how its save went.
struct [[nodiscard]] BmpWriteResult {
  bool converted = false;
  SaveResult save;

  // The file was written whole.
  [[nodiscard]] bool written() const {
    return converted && save.status == SaveResult::Status::kSaved;
  }
};

// A converted DIB held by its user: the cache of the bitmap's load may let
// the DIB go at any time, but its blocks live on while a HeldDib holds them.
// info() and bits() stay valid for the HeldDib's lifetime; either is null
// when it could not be made.
class HeldDib {
 public:
  HeldDib() = default;
  explicit HeldDib(std::shared_ptr<const ConvertedDib> dib) : dib_(std::move(dib)) {}
  // The stored rows at `rows` in `source`'s bytes, read through the DIB's
  // storedInfo; the source is held with them.
  HeldDib(std::shared_ptr<const ConvertedDib> dib, std::shared_ptr<const BitmapSource> source,
          const std::uint8_t* rows)
      : dib_(std::move(dib)), source_(std::move(source)), rows_(rows) {}

  [[nodiscard]] const BITMAPINFO* info() const {
    return dib_ ? (rows_ != nullptr ? dib_->storedInfo.get() : dib_->info.get()) : nullptr;
  }
  [[nodiscard]] const std::uint8_t* bits() const {
    return dib_ ? (rows_ != nullptr ? rows_ : dib_->bits.get()) : nullptr;
  }
  // The pixel rows, bottom-up, or top-down for the stored rows (empty
  // without both blocks).
  [[nodiscard]] std::span<const std::uint8_t> pixels() const;
  // Both blocks are there.
  explicit operator bool() const { return info() != nullptr && bits() != nullptr; }

 private:
  std::shared_ptr<const ConvertedDib> dib_;
  std::shared_ptr<const BitmapSource> source_;
  const std::uint8_t* rows_ = nullptr;
};

// A bitmap element of a note: the five bytes of its element header and the
// handheld bitmap of its payload, which becomes a DIB.
//
// The payload is checked when the element is made (its geometry, and a
// run-length stream is run through once so that how it ends is known during
// the load, in file order: StreamEnd()), and converted when the DIB is first
// asked for.
// The DIB is kept in the cache of the element's load, which may let it go
// when other bitmaps of the load are converted (it is converted again on
// its next use). Whoever reads the blocks holds them: Hold() gives a HeldDib
// whose pointers stay valid as long as it lives, whatever else is converted
// meanwhile. m_pInfo and m_pBits answer whether each block can be made, and
// read through a hold that lasts for the expression (m_pInfo->bmiHeader,
// m_pBits[i]); they hand out no bare pointer.
class CVobixBitmap final : public CObject {
 public:
  // What m_pInfo and m_pBits share: the bitmap they read through, and the
  // test whether their block can be made (converting when needed).
  class BlockRef {
   public:
    explicit operator bool() const;
    bool operator==(std::nullptr_t) const { return !static_cast<bool>(*this); }

   protected:
    BlockRef(const CVobixBitmap* owner, bool pixels) : owner_(owner), pixels_(pixels) {}
    const CVobixBitmap* owner_;

   private:
    bool pixels_;
  };

  // The info block: BITMAPINFOHEADER and colour table.
  class InfoRef : public BlockRef {
   public:
    // Holds the DIB while the member is read: m_pInfo->bmiHeader.
    class Arrow {
     public:
      const BITMAPINFO* operator->() const { return held_.info(); }

     private:
      friend class InfoRef;
      explicit Arrow(HeldDib held) : held_(std::move(held)) {}
      HeldDib held_;
    };
    Arrow operator->() const { return Arrow(owner_->HoldInfo()); }

   private:
    friend class CVobixBitmap;
    explicit InfoRef(const CVobixBitmap* owner) : BlockRef(owner, false) {}
  };

  // The pixel rows, bottom-up: m_pInfo->bmiHeader.biSizeImage bytes.
  class BitsRef : public BlockRef {
   public:
    // One byte, read while the DIB is held (converts when needed).
    std::uint8_t operator[](std::size_t i) const { return owner_->Hold().bits()[i]; }

   private:
    friend class CVobixBitmap;
    explicit BitsRef(const CVobixBitmap* owner) : BlockRef(owner, true) {}
  };

  // The payload is refused (null) when it is shorter than its 16-byte header,
  // when its width, height or row length is 0 or negative, or when the
  // handheld image or the converted pixel buffer would exceed kMaxImageBytes.
  // A depth other than 1, 2, 4 or 8 (which the loader never hands over)
  // refuses it too. A run-length stream that ends in an error does not
  // refuse the bitmap (StreamEnd() tells it). The payload is copied.
  static std::unique_ptr<CVobixBitmap> Create(std::uint8_t x, std::uint8_t y, std::uint8_t width,
                                              std::uint8_t height, std::uint8_t depth,
                                              std::span<const std::uint8_t> payload);

  // The same over a payload inside `source`'s bytes, which the bitmap keeps
  // (with the source) instead of a copy.
  static std::unique_ptr<CVobixBitmap> CreateInSource(
      std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height, std::uint8_t depth,
      std::span<const std::uint8_t> payload, const std::shared_ptr<BitmapSource>& source);

  // The same checks over a payload that the bitmap then keeps nothing of:
  // for a report that needs no pixels. Header() and StreamEnd() tell what
  // they tell of the bitmaps above; it converts to nothing (Hold() is empty).
  static std::unique_ptr<CVobixBitmap> Describe(std::uint8_t x, std::uint8_t y, std::uint8_t width,
                                                std::uint8_t height, std::uint8_t depth,
                                                std::span<const std::uint8_t> payload);

  static constexpr std::uint64_t kMaxImageBytes = 16u * 1024u * 1024u;

  ~CVobixBitmap() override;

  // The converted DIB, held: converted now when the cache does not have it.
  [[nodiscard]] HeldDib Hold() const;
  // What drawing reads: for rows stored plain, whole and as long as the
  // DIB's rows, those rows where they lie in the source, as a top-down DIB
  // (nothing converted, no pixel buffer); for any other bitmap the converted
  // DIB, as Hold() gives it. The same pixels either way.
  [[nodiscard]] HeldDib HoldForDrawing() const;
  // The first bytes of the stored bitmap (its header, which drawing reads
  // first), or an empty span without a source: a paint of many bitmaps asks
  // the memory for them all before it draws the first.
  [[nodiscard]] std::span<const std::uint8_t> StoredHeader() const;

  // Lets the converted DIB go from its load's cache at once, for a caller
  // that is done with it and will not soon ask again (a batch export, which
  // would otherwise fill the cache with DIBs nobody reads twice). A hold
  // still keeps it; the next Hold() converts again.
  void ReleaseDib() const;

  // The converted DIB's BITMAPINFOHEADER, read from the payload's header
  // without converting anything (m_pInfo->bmiHeader holds the same).
  [[nodiscard]] BITMAPINFOHEADER Header() const;

  // How the payload's run-length stream ends, found when the bitmap was
  // made: kTerminated for a sound stream and for rows stored plain. An error
  // of the stream leaves the rows after it unwritten.
  [[nodiscard]] RleEnd StreamEnd() const { return runs_; }

  // Writes the bitmap as a .bmp file at path, as SaveFileCarefully saves:
  // through a temporary file and a rename where that keeps the file's
  // identity, else in place. The result tells how it went; it shows nothing.
  // kNoFlush leaves flushing to the caller (a
  // batch of files synced once at its end). Like the two byte forms below,
  // it writes the export form of the DIB: a 2-bit DIB as a 4-bit one with the
  // same colours (MakeExportDib).
  BmpWriteResult WriteBmp(const std::string& path,
                          SaveDurability durability = SaveDurability::kFlushToDisk) const;

  // The .bmp file's bytes (file header, info block, pixel rows).
  [[nodiscard]] std::vector<std::uint8_t> BmpFileBytes() const;
  // The packed DIB (info block then pixel rows), as the clipboard carries it.
  [[nodiscard]] std::vector<std::uint8_t> PackedDibBytes() const;
  // A .bmp or PNG file of the bitmap enlarged `scale` times (bitmap/export_image.h).
  bool ExportFileBytes(ExportFormat format, int scale, std::vector<std::uint8_t>* out,
                       std::string* error) const;

  std::uint8_t m_x = 0;
  std::uint8_t m_y = 0;
  std::uint8_t m_width = 0;
  std::uint8_t m_height = 0;
  std::uint8_t m_depth = 0;

 private:
  std::uint32_t payloadSize_ = 0;
  // What Header() tells, kept from the check at load so that reading it
  // touches none of the payload: width and height (1 to 32,767) and the
  // colour count.
  std::int16_t dibWidth_ = 0;
  std::int16_t dibHeight_ = 0;
  std::uint16_t colours_ = 0;
  RleEnd runs_ = RleEnd::kTerminated;
  // The rows are stored plain and whole, each as long as a DIB row: drawing
  // reads them where they lie (HoldForDrawing).
  bool storedRowsDrawable_ = false;

 public:
  const InfoRef m_pInfo{this};
  const BitsRef m_pBits{this};

 private:
  CVobixBitmap() = default;
  // The bitmap, or null when it is refused.
  static std::unique_ptr<CVobixBitmap> createBitmap(std::uint8_t x, std::uint8_t y, std::uint8_t width,
                           std::uint8_t height, std::uint8_t depth,
                           std::span<const std::uint8_t> payload,
                           const std::shared_ptr<BitmapSource>& source);
  [[nodiscard]] std::span<const std::uint8_t> payload() const;
  // The cache entry with its info block made (and its pixels, for Hold),
  // or an empty hold when it cannot be made.
  [[nodiscard]] HeldDib HoldInfo() const;
  std::shared_ptr<ConvertedDib> info() const;

  std::shared_ptr<BitmapSource> source_;
  std::size_t payloadOffset_ = 0;
};

}  // namespace vobix
