// libFuzzer target: a whole machine-wide settings file (.reg) through the
// parser, for both keys the viewer opens, every value copied into the
// 256-byte buffer the viewer reads with. Links against vobix_platform only.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/posix/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const char* key : {"SOFTWARE\\Tarnwick\\Vobix!", "SOFTWARE\\Tarnwick\\Vobix! Viewer"}) {
    const auto values = vobix::ParseRegFileKey(bytes, key);
    if (!values) continue;
    for (const auto& [name, value] : values->values) {
      char buffer[256];
      std::uint32_t n = sizeof buffer;
      if (vobix::CopyRegValue(value, buffer, &n) && (n == 0 || n > sizeof buffer || buffer[n - 1] != '\0')) {
        __builtin_trap();
      }
      if (values->Find(name) == nullptr) __builtin_trap();
    }
  }
  return 0;
}
