/*
 * Hands out byte blocks from the heap or the page allocator, and keeps converted DIBs in a list
 * ordered by use, with an index of iterators into it. Touch finds or makes an entry and moves it
 * to the front; once the DIB's byte count is set, Trim books it and evicts from the back.
 */
#include "bitmap/bitmap_source.h"

#include <cstdlib>
#include <cstring>

#include "platform/memory_pages.h"

namespace vobix {
namespace {

// Pixel buffers from this size on are page blocks: given back to the system
// as soon as they are freed, where the heap might keep them.
constexpr std::size_t kPixelPageBlockFrom = 256u * 1024u;

}  // namespace

void PageBlockDeleter::operator()(std::uint8_t* p) const noexcept {
  if (p == nullptr) return;
  if (mappedSize != 0) {
    FreePages(p, mappedSize);
  } else {
    std::free(p);
  }
}

PageBlock AllocatePageBlock(std::size_t size) {
  // A request for 0 bytes still gets a real block, so a null result means failure and not an empty
  // size.
  if (size == 0) size = 1;
  if (size < kPixelPageBlockFrom) {
    return PageBlock(static_cast<std::uint8_t*>(std::calloc(size, 1)), PageBlockDeleter{0});
  }
  const PageAllocation pages = AllocatePages(size, size >= kHugePageSize);
  if (pages.data == nullptr) return PageBlock();
  return PageBlock(pages.data, PageBlockDeleter{pages.mappedSize});
}

PixelBuffer AllocatePixels(std::size_t size, bool zeroFilled) {
  // Page blocks come zero-filled anyway; only a small one from the heap can
  // skip the clearing.
  if (zeroFilled || size >= kPixelPageBlockFrom) return AllocatePageBlock(size);
  return PixelBuffer(static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size)),
                     PageBlockDeleter{0});
}

std::shared_ptr<ConvertedDib> DibCache::Touch(const void* key) {
  const auto found = index_.find(key);
  if (found != index_.end()) {
    // Splicing relinks the node without moving it, so the iterator in index_ stays valid.
    order_.splice(order_.begin(), order_, found->second);
    return found->second->dib;
  }
  order_.push_front(Entry{key, std::make_shared<ConvertedDib>(), 0});
  index_.emplace(key, order_.begin());
  return order_.front().dib;
}

void DibCache::Trim(const void* key) {
  const auto found = index_.find(key);
  if (found != index_.end()) {
    Entry& entry = *found->second;
    // Swaps the size booked earlier for the present one: with 100 in total, 30 booked and 50 now,
    // the total becomes 120.
    bytes_ = bytes_ - entry.counted + entry.dib->bytes;
    entry.counted = entry.dib->bytes;
  }
  while (bytes_ > budget_ && !order_.empty() && order_.back().key != key) {
    bytes_ -= order_.back().counted;
    // The index entry goes first, because its key is read from the node that pop_back destroys.
    index_.erase(order_.back().key);
    order_.pop_back();
  }
}

void DibCache::Drop(const void* key) {
  const auto found = index_.find(key);
  if (found == index_.end()) return;
  bytes_ -= found->second->counted;
  order_.erase(found->second);
  index_.erase(found);
}

std::shared_ptr<BitmapSource> BitmapSource::Copy(std::span<const std::uint8_t> bytes) {
  PageBlock block = AllocatePageBlock(bytes.size());
  if (!block) return nullptr;
  // An empty span may have a null data pointer, which memcpy must not be given even for 0 bytes.
  if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
  return std::make_shared<BitmapSource>(std::move(block), bytes.size());
}

}  // namespace vobix
