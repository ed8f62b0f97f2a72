#pragma once

#include <cstdint>

// Faults injected into this test program's own writes: pwrite, pwritev and
// fsync on one file (told by its device and inode) fail with EIO, as a
// failing disk makes them fail. Defined in write_faults.cpp, which takes the
// place of the C library's functions in the program that links it.

namespace vobix::testing {

struct WriteFaults {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // Bytes that still reach the file before its writes fail; a write that
  // crosses the mark writes the bytes up to it.
  std::int64_t bytesBeforeFailing = 0;
  // How many writes fail before writing works again (-1: all of them).
  int failingWrites = -1;
  // How many flushes of the file fail (-1: all of them).
  int failingFlushes = 0;
};

// Starts failing the writes as described; replaces what was set before.
void InjectWriteFaults(const WriteFaults& faults);
// Writes and flushes work again.
void ClearWriteFaults();

}  // namespace vobix::testing
