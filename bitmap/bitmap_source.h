#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <unordered_map>

#include "bitmap/dib.h"
#include "platform/files.h"

// Where bitmap elements are converted from and what their conversion is kept
// in. A load keeps the file's bytes in one buffer; each bitmap element keeps
// only where its payload lies in it. A bitmap is converted when something
// first asks for its DIB (drawing, saving, copying, printing), and the DIBs
// made so are kept in a cache of bounded size shared by the bitmaps of one
// load, so that memory stays near the size of the file whatever its payloads
// expand to.

namespace vobix {

// Blocks of memory taken straight from the system: untouched pages cost
// nothing, freed blocks go back at once, and large ones are backed by huge
// pages where the system offers them (fewer page faults when filled). Small
// ones come from the heap.
struct PageBlockDeleter {
  std::size_t mappedSize = 0;  // 0: from the heap (calloc or malloc)
  void operator()(std::uint8_t* p) const noexcept;
};
using PageBlock = std::unique_ptr<std::uint8_t[], PageBlockDeleter>;

// A block of at least `size` bytes, zero-filled (null when the system refuses).
PageBlock AllocatePageBlock(std::size_t size);

// Converted pixel buffers: page blocks, or for small ones the heap.
using PixelBuffer = PageBlock;

// A pixel buffer of `size` bytes; zero-filled when asked (null on failure).
PixelBuffer AllocatePixels(std::size_t size, bool zeroFilled);

// A converted DIB: the info block and the bottom-up pixel rows. Either may be
// missing while it has not been made (or could not be).
struct ConvertedDib {
  std::unique_ptr<BITMAPINFO> info;
  PixelBuffer bits;
  // For a bitmap whose rows are stored plain, whole and as long as the DIB's:
  // the info block of those rows read where they lie, as a top-down DIB
  // (the same but for its negative height). Drawing needs no pixel buffer.
  // Bitmaps with the same header and the handheld's default colours share
  // one (DibCache::SharedDefaultInfo).
  std::shared_ptr<const BITMAPINFO> storedInfo;
  std::size_t bytes = 0;  // what the cache counts for it
};

// The converted DIBs of one load's bitmaps, the most recently used first.
// When their sizes add up to more than the budget, the least recently used
// go, never the one just asked for. The cache shares each DIB with whoever
// holds it (CVobixBitmap::Hold): one that goes from the cache while held is
// freed when its last holder lets it go, so no holder's pointers dangle.
// Not for use from more than one thread.
class DibCache {
 public:
  static constexpr std::size_t kDefaultBudget = 24u * 1024u * 1024u;

  explicit DibCache(std::size_t budget = kDefaultBudget) : budget_(budget) {}
  DibCache(const DibCache&) = delete;
  DibCache& operator=(const DibCache&) = delete;

  // The entry of `key`, made empty when there is none; it becomes the most
  // recently used. Never null.
  std::shared_ptr<ConvertedDib> Touch(const void* key);
  // Counts a change in the size of `key`'s entry, then lets the least
  // recently used entries other than `key`'s go until the budget holds.
  void Trim(const void* key);
  // Forgets `key`'s entry.
  void Drop(const void* key);

  [[nodiscard]] std::size_t bytes() const { return bytes_; }
  [[nodiscard]] std::size_t entries() const { return order_.size(); }

  // The last info block made with the handheld's default colour table for
  // `depth`: the bitmaps of a file mostly share their size and depth, and a
  // page of them would each make and fill a table of their own. Null when
  // there is none yet or it was for another depth.
  [[nodiscard]] std::shared_ptr<const BITMAPINFO> SharedDefaultInfo(int depth) const {
    return depth == defaultInfoDepth_ ? defaultInfo_ : nullptr;
  }
  void KeepDefaultInfo(int depth, std::shared_ptr<const BITMAPINFO> info) {
    defaultInfoDepth_ = depth;
    defaultInfo_ = std::move(info);
  }

 private:
  struct Entry {
    const void* key;
    std::shared_ptr<ConvertedDib> dib;
    std::size_t counted = 0;
  };
  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::list<Entry> order_;
  std::unordered_map<const void*, std::list<Entry>::iterator> index_;
  int defaultInfoDepth_ = -1;
  std::shared_ptr<const BITMAPINFO> defaultInfo_;
};

// The bytes bitmaps are converted from (a loaded file's, or one payload's
// copy) with the cache of their conversions.
class BitmapSource {
 public:
  BitmapSource(PageBlock bytes, std::size_t size, std::size_t cacheBudget = DibCache::kDefaultBudget)
      : bytes_(std::move(bytes)), size_(size), cache_(cacheBudget) {}
  // The bytes of a file mapped into memory, held until the source goes.
  explicit BitmapSource(FileView view, std::size_t cacheBudget = DibCache::kDefaultBudget)
      : view_(std::move(view)), size_(view_.size()), cache_(cacheBudget) {}

  // A source holding a copy of `bytes` (null when no memory can be had).
  static std::shared_ptr<BitmapSource> Copy(std::span<const std::uint8_t> bytes);

  [[nodiscard]] std::span<const std::uint8_t> bytes() const {
    return {view_ ? view_.data() : bytes_.get(), size_};
  }
  [[nodiscard]] DibCache& cache() { return cache_; }

 private:
  PageBlock bytes_;
  FileView view_;  // instead of bytes_, for a mapped file
  std::size_t size_;
  DibCache cache_;
};

}  // namespace vobix
