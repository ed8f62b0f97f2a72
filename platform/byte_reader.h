#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

// The one bounded reader over bytes in memory: the note database file and the
// handheld bitmap payloads in it are read through it, never by indexing raw
// bytes. Its members are inline, so a read is a compare with the end and a
// plain load.
//
// It behaves as reads of an open file do: a read that gets fewer bytes than
// it asked for fails and has consumed what it got (the position is then the
// end), passing over bytes beyond the end fails the same way, and the
// position never moves backwards except through seek(). A seek may land
// beyond the end; every read from there fails.
//
// Beside it, the loads of fixed-width numbers in either byte order that it
// reads through, for a reader that has bounded its bytes already (a row of a
// converted bitmap, a word of a run-length stream): `at` must hold the
// number's bytes.

namespace vobix {

inline std::uint16_t LoadU16LE(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

inline std::uint16_t LoadU16BE(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

inline std::uint32_t LoadU32LE(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
         std::uint32_t{at[3]} << 24;
}

// Eight bytes as one little-endian word: a single load on a little-endian
// machine.
inline std::uint64_t LoadU64LE(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

class ByteReader {
 public:
  static constexpr std::size_t kBlockBufferSize = 128;
  using BlockBuffer = std::array<std::uint8_t, kBlockBufferSize>;

  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  [[nodiscard]] std::uint64_t position() const { return pos_; }
  [[nodiscard]] std::uint64_t size() const { return data_.size(); }
  [[nodiscard]] std::uint64_t remaining() const { return pos_ < size() ? size() - pos_ : 0; }
  void seek(std::uint64_t pos) { pos_ = pos; }

  // A view of the next n bytes, valid as long as the underlying bytes. On a
  // short read *out holds what there was.
  bool readSpan(std::uint64_t n, std::span<const std::uint8_t>* out) {
    const std::uint64_t got = std::min(n, remaining());
    *out = data_.subspan(static_cast<std::size_t>(pos_ < size() ? pos_ : size()),
                         static_cast<std::size_t>(got));
    return advance(n, got);
  }

  bool readBytes(std::uint8_t* dest, std::size_t n) {
    std::span<const std::uint8_t> got;
    const bool ok = readSpan(n, &got);
    if (!got.empty()) std::memcpy(dest, got.data(), got.size());
    return ok;
  }

  bool readU8(std::uint8_t* v) {
    if (remaining() < 1) return advance(1, 0);
    *v = data_[static_cast<std::size_t>(pos_++)];
    return true;
  }

  bool readU16BE(std::uint16_t* v) {
    std::uint8_t b[2];
    if (!readBytes(b, 2)) return false;
    *v = LoadU16BE(b);
    return true;
  }

  bool readU32LE(std::uint32_t* v) {
    std::uint8_t b[4];
    if (!readBytes(b, 4)) return false;
    *v = LoadU32LE(b);
    return true;
  }

  // Passes over n bytes; 0 bytes always succeed.
  bool skip(std::uint64_t n) { return advance(n, std::min(n, remaining())); }

  // A block of a 4-byte little-endian length L and L bytes, read into a
  // buffer: an empty block fails; a block longer than the buffer is passed
  // over whole and keeps its first kBlockBufferSize bytes. *kept receives how
  // many bytes the buffer holds.
  bool readBlockLE32(BlockBuffer* buffer, std::size_t* kept) {
    std::uint32_t length = 0;
    if (!readU32LE(&length) || length == 0) return false;
    const std::size_t keep = std::min<std::size_t>(length, kBlockBufferSize);
    std::span<const std::uint8_t> got;
    const bool ok = readSpan(length, &got);
    *kept = std::min(keep, got.size());
    if (*kept != 0) std::memcpy(buffer->data(), got.data(), *kept);
    return ok;
  }

  // The same block passed over; an empty block succeeds.
  bool skipBlockLE32() {
    std::uint32_t length = 0;
    return readU32LE(&length) && skip(length);
  }

 private:
  // Moves past `got` bytes of the `wanted`; a short read ends at the end of
  // the data (or stays where it is when it is already beyond it).
  bool advance(std::uint64_t wanted, std::uint64_t got) {
    if (got == wanted) {
      pos_ += got;
      return true;
    }
    pos_ = std::max(pos_, size());
    return false;
  }

  std::span<const std::uint8_t> data_;
  std::uint64_t pos_ = 0;
};

}  // namespace vobix
