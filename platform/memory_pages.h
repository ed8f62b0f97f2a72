#pragma once

#include <cstddef>
#include <cstdint>

// Memory taken from the system in whole pages rather than from the heap:
// zero-filled, and given back to the system the moment it is freed.

namespace vobix {

struct PageAllocation {
  std::uint8_t* data = nullptr;  // null when the system had none to give
  std::size_t mappedSize = 0;    // what FreePages must be handed back
};

// At least `size` bytes of zero-filled pages. With `large` the block is laid
// out so that the system can back it with huge pages where it has them (a
// large file read into it takes few page faults); the size is then rounded
// up to whole huge pages.
PageAllocation AllocatePages(std::size_t size, bool large);

// Gives back a block AllocatePages made.
void FreePages(std::uint8_t* data, std::size_t mappedSize);

// The size of a huge page where the system uses them (a block this large
// or larger is worth asking for with `large`).
inline constexpr std::size_t kHugePageSize = 2u * 1024u * 1024u;

// Whether a file read whole into a `large` block costs about what passing its
// bytes through a small buffer costs: true where huge pages back the block
// (a few faults per file). Where they do not (Windows: every 4 KiB page of a
// new block, and of a mapped file, is a fault of its own, each costing more
// than copying the page), a load that needs no pixels reads the file
// through a window instead.
bool LargeBlocksFillCheaply();

// The machine's physical memory in bytes; 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes();

}  // namespace vobix
