#include "platform/memory_pages.h"

#include "platform/win32/text.h"

namespace vobix {

PageAllocation AllocatePages(std::size_t size, bool large) {
  if (size == 0) size = 1;
  if (large) {
    // Whole huge pages, as on other systems: the block may grow into them.
    const std::size_t rounded = (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    if (rounded < size) return {};
    size = rounded;
  }
  void* block = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) return {};
  return PageAllocation{static_cast<std::uint8_t*>(block), size};
}

// Large pages need a privilege that programs do not have (MEM_LARGE_PAGES).
bool LargeBlocksFillCheaply() { return false; }

void FreePages(std::uint8_t* data, std::size_t mappedSize) {
  if (data != nullptr && mappedSize != 0) ::VirtualFree(data, 0, MEM_RELEASE);
}

std::uint64_t PhysicalMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (::GlobalMemoryStatusEx(&status) == 0) return 0;
  return status.ullTotalPhys;
}

}  // namespace vobix
