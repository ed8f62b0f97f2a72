#include "platform/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace vobix {
namespace {

// A huge-page-aligned range: map one huge page more and give back the ends,
// so that every 2 MiB of it can be one huge page.
PageAllocation AllocateHugeAligned(std::size_t size) {
  const std::size_t rounded = (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
  if (rounded < size || rounded + kHugePageSize < rounded) return {};
  void* raw = ::mmap(nullptr, rounded + kHugePageSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) return {};
  auto* base = static_cast<std::uint8_t*>(raw);
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(base);
  const std::size_t head = (kHugePageSize - address % kHugePageSize) % kHugePageSize;
  if (head != 0) ::munmap(base, head);
  const std::size_t tail = kHugePageSize - head;
  if (tail != 0) ::munmap(base + head + rounded, tail);
  std::uint8_t* block = base + head;
  // Advice only: without transparent huge pages the block is plain pages.
  (void)::madvise(block, rounded, MADV_HUGEPAGE);
  return PageAllocation{block, rounded};
}

}  // namespace

// Transparent huge pages, asked for with madvise above.
bool LargeBlocksFillCheaply() { return true; }

PageAllocation AllocatePages(std::size_t size, bool large) {
  if (size == 0) size = 1;
  if (large) return AllocateHugeAligned(size);
  void* raw = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return {};
  return PageAllocation{static_cast<std::uint8_t*>(raw), size};
}

void FreePages(std::uint8_t* data, std::size_t mappedSize) {
  if (data != nullptr && mappedSize != 0) ::munmap(data, mappedSize);
}

std::uint64_t PhysicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace vobix
